/*
 * Draws a run to a window or a headless context and saves chosen frames as PNG files. The
 * constructor picks the context and gives it to the graphics device. The frame loop then calls
 * BeforeFrame, steps the engine and calls AfterFrame, which writes the images due and presents.
 * m_LastFrame records how far the run came, and unwritten compares the requested snapshots with
 * it.
 */
#include "output.h"

#include <charconv>
#include <cstdio>
#include <fstream>

#include "platform/core/exceptions.h"
#include "platform/engine/assets/texture2d.h"
#include "platform/engine/services/input.h"
#include "platform/engine/services/screen.h"
#include "platform/render/graphics_device.h"
#include "platform/render/renderers.h"
#include "platform/render/window/sdl_window.h"

namespace vanta::player {

namespace fs = std::filesystem;

// Splits at the first colon, so the path may hold more of them: "120:a:b.png" is frame 120 and
// path "a:b.png". A number that does not fill the part before the colon leaves n at 0, which the
// range test then refuses. frame and path are set only on success.
bool ParseFramePath(const std::string& text, const char* option, int& frame, fs::path& path, std::string& error) {
    auto colon = text.find(':');
    int n = 0;
    if (colon != std::string::npos) {
        auto [p, ec] = std::from_chars(text.data(), text.data() + colon, n);
        if (ec != std::errc() || p != text.data() + colon) n = 0;
    }
    if (colon == std::string::npos || n < 1 || colon + 1 >= text.size()) {
        error = std::string(option) + " needs FRAME:PATH with a frame of at least 1, got '" + text + "'";
        return false;
    }
    frame = n;
    path = text.substr(colon + 1);
    return true;
}

Output::Output(const OutputOptions& o, int screenWidth, int screenHeight) : m_Options(o) {
    render::RegisterComponentTypes();
    std::unique_ptr<render::GpuContext> ctx;
    if (o.window) {
        auto w = render::WindowContext::Open("vanta", screenWidth, screenHeight);
        // A borrowed pointer, taken before ownership moves into the device below.
        m_Window = w.get();
        // The window decides the screen: a scaled-down phone screen on a desktop.
        engine::Screen::HostSetSize(w->width(), w->height());
        ctx = std::move(w);
    } else {
        ctx = render::CreateHeadlessContext(screenWidth, screenHeight);
    }
    m_Device = std::make_unique<render::GraphicsDevice>(std::move(ctx));
    if (o.every) {
        std::error_code ec;
        // Made up front, so an unusable folder stops the run before its first frame.
        fs::create_directories(o.every->second, ec);
        if (ec) throw IOException("cannot create " + o.every->second.string() + ": " + ec.message());
    }
}

// Defined here because the header only declares GraphicsDevice, and unique_ptr needs the full type
// to delete it.
Output::~Output() = default;

bool Output::BeforeFrame() {
    if (!m_Window) return true;
    bool open = m_Window->PollEvents(engine::Input::source());
    // Passes a resized window on to the screen before the frame is stepped.
    if (m_Window->width() != engine::Screen::width() || m_Window->height() != engine::Screen::height())
        engine::Screen::HostSetSize(m_Window->width(), m_Window->height());
    return open;
}

bool Output::AfterFrame(int frame) {
    m_LastFrame = frame;
    for (const Snapshot& s : m_Options.snapshots)
        if (s.frame == frame) Write(s.path);
    // ParseFramePath refuses an N below 1, so the division is defined. With N = 30, frames 30, 60
    // and 90 are written.
    if (m_Options.every && frame % m_Options.every->first == 0) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", frame);
        Write(m_Options.every->second / name);
    }
    m_Device->Present();
    return true;
}

std::vector<Snapshot> Output::unwritten() const {
    std::vector<Snapshot> out;
    for (const Snapshot& s : m_Options.snapshots)
        if (s.frame > m_LastFrame) out.push_back(s);
    return out;
}

// Folder output from --snapshot-every does not count here, since it has no last frame.
int Output::lastSnapshotFrame() const {
    int last = 0;
    for (const Snapshot& s : m_Options.snapshots) last = std::max(last, s.frame);
    return last;
}

void Output::Write(const fs::path& path) {
    const auto& ctx = m_Device->context();
    std::vector<Color32> px = m_Device->ReadPixels();
    std::vector<std::uint8_t> png = engine::EncodePNG(ctx.width(), ctx.height(), px);
    if (path.has_parent_path()) {
        std::error_code ec;
        // The error is not read: if the folder is missing, opening the file fails and is reported
        // below.
        fs::create_directories(path.parent_path(), ec);
    }
    // Through a temporary file, so a failed write leaves no half image behind.
    fs::path tmp = path;
    // The temporary name stays in the target's folder, so the rename does not cross file systems.
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        if (!out) {
            std::error_code ec;
            out.close();
            fs::remove(tmp, ec);
            throw IOException("cannot write the snapshot " + path.string());
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        throw IOException("cannot write the snapshot " + path.string() + ": " + ec.message());
    }
}

}  // namespace vanta::player
