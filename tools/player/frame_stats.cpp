/*
 * Gathers frame times and, after a fixed number of frames, prints one line of averages and engine
 * counters. Add keeps a running count, sum and worst time; when the count reaches m_Every it fills
 * a StatsSample, passes it to FormatStats and clears the three for the next line.
 */
#include "frame_stats.h"

#include <algorithm>

#include "platform/engine/objects/object.h"
#include "platform/lua/lua_state.h"
#include "platform/render/graphics_device.h"
#include "vanta/host/vanta_lua.h"

namespace vanta::player {

std::string FormatStats(const StatsSample& s) {
    char buf[256];
    std::string draws = s.drawCalls ? std::to_string(*s.drawCalls) : "-";
    std::string lua = "Lua -";
    if (s.luaBytes) {
        char l[96];
        // Adding 1023 before dividing rounds up to whole KiB: 1025 bytes print as 2.
        std::snprintf(l, sizeof l, "Lua %zu KiB, %lld refs", (*s.luaBytes + 1023) / 1024,
                      static_cast<long long>(s.luaRefs.value_or(0)));
        lua = l;
    }
    std::snprintf(buf, sizeof buf, "[stats] frame %.2f ms mean, %.2f ms worst | draw calls %s | %s | objects %d", s.meanMs,
                  s.worstMs, draws.c_str(), lua.c_str(), s.engineObjects);
    return buf;
}

FrameStats::FrameStats(int framesPerLine, std::FILE* out) : m_Every(std::max(1, framesPerLine)), m_Out(out) {}

void FrameStats::Add(double frameSeconds) {
    ++m_Count;
    m_Sum += frameSeconds;
    m_Worst = std::max(m_Worst, frameSeconds);
    // The counters below are read just for the frame that completes a line, so they are snapshots,
    // while the times cover the whole span.
    if (m_Count < m_Every) return;
    StatsSample s;
    s.meanMs = m_Sum / m_Count * 1000.0;
    s.worstMs = m_Worst * 1000.0;
    if (lua::LuaState* G = game::VantaLua::G()) {
        s.luaBytes = G->MemoryBytes();
        s.luaRefs = G->LiveRefCount();
    }
    s.engineObjects = engine::Object::liveCount();
    // The last frame's, when something draws.
    if (render::GraphicsDevice* d = render::GraphicsDevice::current(); d && d->attached()) s.drawCalls = d->lastFrame().drawCalls;
    std::fprintf(m_Out, "%s\n", FormatStats(s).c_str());
    std::fflush(m_Out);
    m_Count = 0;
    m_Sum = 0;
    m_Worst = 0;
}

}  // namespace vanta::player
