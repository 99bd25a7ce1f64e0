// The headless player: runs a game folder (DIR/package is the application
// package) with Main on the first scene.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "output.h"

namespace vanta::player {

struct Options {
    std::filesystem::path gameDir;
    std::optional<int> frames;  // none: until the game quits
    float fps = 60;
    int screenWidth = 1080;
    int screenHeight = 1920;
    std::optional<std::filesystem::path> persistent;  // none: a fresh folder under DIR
    std::optional<std::filesystem::path> input;
    bool showProgress = false;  // registration progress on stderr
    bool quiet = false;         // no log lines on stdout (errors still go to stderr)
    bool fast = false;          // without --frames: step frames unpaced, as fast as they run
    bool watch = false;         // reload when a script under package/Resources changes
    bool stats = false;         // frame statistics on stderr once a second of game time
    // Test support: runs after every frame with its number (from 1), before the
    // watch is polled.
    std::function<void(int frame)> afterFrame;
    int luaMemoryMB = 1024;     // the Lua state's memory limit
    OutputOptions output;       // snapshots or a window; none: no GPU context at all
    // The mixed sound as a WAV file. Headless runs mix through a loopback device
    // stepped by the frames (the same sound on every run); a window plays on the
    // sound device instead, unless this is given.
    std::optional<std::filesystem::path> audioOut;
};

// Usage text of `vanta --help`.
std::string HelpText();

// Parses argv; nullopt with `error` set on a usage error, `help` set for --help.
std::optional<Options> ParseArgs(const std::vector<std::string>& args, std::string& error, bool& help);

// Everything the game needs before the first frame: folders, screen, log
// output, the script surface and the first scene with Main.
void Prepare(const Options& o, const std::filesystem::path& persistent);

// The whole run; returns the exit status (0, or 1 when an error, assertion or
// exception was logged, a script error escaped or the launch failed; 128 +
// the signal when SIGINT or SIGTERM stopped it).
int Run(const Options& o);

// `vanta new DIR`: writes a minimal game folder; the exit status.
int New(const std::vector<std::string>& args);

}  // namespace vanta::player
