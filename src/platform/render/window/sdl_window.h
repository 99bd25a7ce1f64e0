// A window for `vanta run --window`: SDL2 makes the window, its GL ES 3.0
// context (through EGL) and the input events, which go to the engine's input
// source in screen pixels (origin bottom left).
#pragma once

#include <memory>
#include <string>

#include "platform/engine/services/input.h"
#include "platform/render/gpu_context.h"

namespace vanta::render {

class WindowContext : public GpuContext {
public:
    // A window showing a width x height screen, scaled down to fit the display.
    // Throws GpuUnavailableException when there is no display or no GL ES 3.
    static std::unique_ptr<WindowContext> Open(const std::string& title, int width, int height);

    // Hands pending events to `input`; false once the window was closed.
    virtual bool PollEvents(engine::InputSource& input) = 0;
    // The display's refresh rate in Hz (60 when it does not say).
    virtual int refreshRate() const = 0;
};

}  // namespace vanta::render
