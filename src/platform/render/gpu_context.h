// Where GL ES 3.0 drawing goes: an EGL pbuffer on the surfaceless platform for
// headless runs (tests, snapshots) or a window (render/window). Both give the
// device a current context and a default framebuffer of the screen's size.
#pragma once

#include <memory>
#include <string>

#include "platform/core/exceptions.h"

namespace vanta::render {

// No GPU or GL ES driver could be initialised; the message names the package.
VANTA_EXCEPTION(GpuUnavailableException, Exception);

class GpuContext {
public:
    virtual ~GpuContext() = default;
    virtual void MakeCurrent() = 0;
    // Shows the frame (windows swap; a pbuffer has nothing to show).
    virtual void Present() {}
    // Makes the default framebuffer width x height (a pbuffer is recreated).
    virtual void Resize(int width, int height) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // "GL ES 3.2 on llvmpipe (...)": what the driver says it is.
    virtual std::string description() const;
};

// The driver packages a headless context needs, for error messages and docs.
inline constexpr const char* kGpuDriverPackages = "libegl-mesa0 and libgl1-mesa-dri";

// Throws GpuUnavailableException when EGL or a GL ES 3 context cannot be had.
std::unique_ptr<GpuContext> CreateHeadlessContext(int width, int height);

}  // namespace vanta::render
