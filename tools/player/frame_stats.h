// --stats: one line per second of game time (fps frames; a wall-clock second
// when the run is paced) with what a developer looks at first when a game
// stutters or leaks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace vanta::player {

struct StatsSample {
    double meanMs = 0;
    double worstMs = 0;
    std::optional<int> drawCalls;  // the last frame's; none in a run that does not draw
    std::optional<std::size_t> luaBytes;
    std::optional<std::int64_t> luaRefs;
    int engineObjects = 0;
};

// "[stats] frame 1.20 ms mean, 3.40 ms worst | draw calls - | Lua 812 KiB, 93 refs | objects 41"
std::string FormatStats(const StatsSample& s);

class FrameStats {
public:
    FrameStats(int framesPerLine, std::FILE* out);
    // One frame's wall time; prints a line after every framesPerLine frames.
    void Add(double frameSeconds);

private:
    int m_Every;
    std::FILE* m_Out;
    int m_Count = 0;
    double m_Sum = 0;
    double m_Worst = 0;
};

}  // namespace vanta::player
