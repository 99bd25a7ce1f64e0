// What a run shows: nothing (headless, no GPU context at all), PNG snapshots
// of chosen frames from a headless GL ES context, or a window.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vanta::render {
class GraphicsDevice;
class WindowContext;
}  // namespace vanta::render

namespace vanta::player {

struct Snapshot {
    int frame = 0;  // from 1
    std::filesystem::path path;
};

struct OutputOptions {
    std::vector<Snapshot> snapshots;
    std::optional<std::pair<int, std::filesystem::path>> every;  // every N frames into DIR
    bool window = false;
    bool wanted() const { return window || every || !snapshots.empty(); }
};

// "FRAME:PATH" and "N:DIR" (FRAME and N from 1); false with `error` set otherwise.
bool ParseFramePath(const std::string& text, const char* option, int& frame, std::filesystem::path& path,
                    std::string& error);

class Output {
public:
    // Opens the window or the headless context; throws GpuUnavailableException.
    Output(const OutputOptions& o, int screenWidth, int screenHeight);
    ~Output();

    // After frame `frame` (from 1) was stepped: window events and presenting are
    // done by the frame; this writes the snapshots due. False when the window
    // was closed. Throws IOException when a snapshot cannot be written.
    bool AfterFrame(int frame);
    // Before a frame: window events into the input source; false once closed.
    bool BeforeFrame();
    // The last frame a snapshot names (0 when none): a run without --frames ends there.
    int lastSnapshotFrame() const;
    bool windowed() const noexcept { return m_Window != nullptr; }
    // Snapshots whose frame the run never reached (it quit or --frames ended first).
    std::vector<Snapshot> unwritten() const;

private:
    void Write(const std::filesystem::path& path);

    OutputOptions m_Options;
    int m_LastFrame = 0;
    render::WindowContext* m_Window = nullptr;
    std::unique_ptr<render::GraphicsDevice> m_Device;
};

}  // namespace vanta::player
