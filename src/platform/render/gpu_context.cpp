#include "platform/render/gpu_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

namespace vanta::render {

std::string GpuContext::description() const {
    auto str = [](GLenum e) {
        const GLubyte* s = glGetString(e);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return str(GL_VERSION) + " on " + str(GL_RENDERER);
}

namespace {

[[noreturn]] void Unavailable(const std::string& what) {
    throw GpuUnavailableException("No GPU: " + what + " (the GL ES driver comes with the Debian packages " +
                                  std::string(kGpuDriverPackages) + ").");
}

class HeadlessContext final : public GpuContext {
public:
    HeadlessContext(int width, int height) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay)
            m_Display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (m_Display == EGL_NO_DISPLAY) Unavailable("EGL has no surfaceless display");
        EGLint major = 0, minor = 0;
        if (!eglInitialize(m_Display, &major, &minor)) {
            m_Display = EGL_NO_DISPLAY;
            Unavailable("EGL cannot initialise");
        }
        const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                                        EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                                        EGL_BLUE_SIZE,    8,               EGL_ALPHA_SIZE,      8,
                                        EGL_DEPTH_SIZE,   24,              EGL_STENCIL_SIZE,    8,
                                        EGL_NONE};
        EGLint n = 0;
        if (!eglChooseConfig(m_Display, configAttribs, &m_Config, 1, &n) || n < 1) {
            Release();
            Unavailable("EGL offers no GL ES 3 pbuffer configuration");
        }
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint ctxAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
        m_Context = eglCreateContext(m_Display, m_Config, EGL_NO_CONTEXT, ctxAttribs);
        if (m_Context == EGL_NO_CONTEXT) {
            Release();
            Unavailable("EGL cannot create a GL ES 3.0 context");
        }
        Resize(width, height);
    }
    ~HeadlessContext() override { Release(); }

    void MakeCurrent() override { eglMakeCurrent(m_Display, m_Surface, m_Surface, m_Context); }

    void Resize(int width, int height) override {
        if (width < 1) width = 1;
        if (height < 1) height = 1;
        if (m_Surface != EGL_NO_SURFACE && width == m_W && height == m_H) return;
        if (m_Surface != EGL_NO_SURFACE) {
            eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroySurface(m_Display, m_Surface);
        }
        const EGLint attribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        m_Surface = eglCreatePbufferSurface(m_Display, m_Config, attribs);
        if (m_Surface == EGL_NO_SURFACE) Unavailable("EGL cannot create a " + std::to_string(width) + "x" +
                                                     std::to_string(height) + " pbuffer");
        m_W = width;
        m_H = height;
        MakeCurrent();
    }
    int width() const override { return m_W; }
    int height() const override { return m_H; }

private:
    void Release() {
        if (m_Display == EGL_NO_DISPLAY) return;
        eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_Surface != EGL_NO_SURFACE) eglDestroySurface(m_Display, m_Surface);
        if (m_Context != EGL_NO_CONTEXT) eglDestroyContext(m_Display, m_Context);
        eglTerminate(m_Display);
        m_Surface = EGL_NO_SURFACE;
        m_Context = EGL_NO_CONTEXT;
        m_Display = EGL_NO_DISPLAY;
    }

    EGLDisplay m_Display = EGL_NO_DISPLAY;
    EGLConfig m_Config = nullptr;
    EGLContext m_Context = EGL_NO_CONTEXT;
    EGLSurface m_Surface = EGL_NO_SURFACE;
    int m_W = 0;
    int m_H = 0;
};

}  // namespace

std::unique_ptr<GpuContext> CreateHeadlessContext(int width, int height) {
    return std::make_unique<HeadlessContext>(width, height);
}

}  // namespace vanta::render
