/*
 * Opens an SDL2 window with a GL ES 3.0 context and hands its events to the engine's input source.
 * The constructor either finishes with a current context and known sizes, or undoes what it began
 * and throws. After that the caller draws, presents and polls; polling empties SDL's queue, sends
 * typed text straight on and passes other input through the mapping. The mapping shares the
 * window's sizes, so both are refreshed together whenever the size changes.
 */
#include "platform/render/window/sdl_window.h"

#include "platform/render/window/sdl_input.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace vanta::render {

namespace {

[[noreturn]] void Unavailable(const std::string& what) {
    throw GpuUnavailableException("No window: " + what + ": " + SDL_GetError() +
                                  " (a display is needed, and the GL ES driver of the Debian packages " +
                                  std::string(kGpuDriverPackages) + ").");
}

class SdlWindow final : public WindowContext {
public:
    SdlWindow(const std::string& title, int width, int height) {
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
        // With both hints off, a touch does not also arrive as a mouse event, nor a click as a
        // touch, so one press is not counted twice.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) Unavailable("SDL cannot start its video");
        // These attributes count only for windows and contexts created later, so they come before
        // SDL_CreateWindow.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // A phone screen rarely fits a desktop display: scale it to 90% of it.
        SDL_DisplayMode mode{};
        float scale = 1;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
            // The 1.0 keeps a small screen from being enlarged. A 1080 x 2400 screen on a 1920 x
            // 1080 display gets min(1, 1.6, 0.405), a window of about 437 x 972.
            scale = std::min({1.0f, 0.9f * mode.w / width, 0.9f * mode.h / height});
            m_Rate = mode.refresh_rate > 0 ? mode.refresh_rate : 60;
        }
        int w = std::max(1, static_cast<int>(width * scale)), h = std::max(1, static_cast<int>(height * scale));
        m_Window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!m_Window) {
            // The destructor does not run for a constructor that throws, so each failure path
            // undoes the earlier steps itself.
            SDL_Quit();
            Unavailable("SDL cannot open a window");
        }
        m_Context = SDL_GL_CreateContext(m_Window);
        if (!m_Context) {
            SDL_DestroyWindow(m_Window);
            SDL_Quit();
            Unavailable("SDL cannot create a GL ES 3.0 context");
        }
        SDL_GL_MakeCurrent(m_Window, m_Context);
        SDL_GL_SetSwapInterval(1);  // the display's rate paces the frames
        SDL_StartTextInput();
        UpdateSize();
    }
    ~SdlWindow() override {
        SDL_GL_DeleteContext(m_Context);
        SDL_DestroyWindow(m_Window);
        SDL_Quit();
    }

    void MakeCurrent() override { SDL_GL_MakeCurrent(m_Window, m_Context); }
    void Present() override { SDL_GL_SwapWindow(m_Window); }
    // The window's size is the user's to choose.
    void Resize(int, int) override {}
    int width() const override { return m_W; }
    int height() const override { return m_H; }
    int refreshRate() const override { return m_Rate; }

    bool PollEvents(engine::InputSource& in) override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    m_Open = false;
                    break;
                case SDL_WINDOWEVENT:
                    // Sent for changes made by the user and by the program alike, unlike
                    // SDL_WINDOWEVENT_RESIZED.
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateSize();
                    break;
                case SDL_TEXTINPUT:
                    // Typed text (UTF-8), for the focused input field.
                    in.Text(e.text.text);
                    break;
                default:
                    if (auto ev = m_Input.Map(e)) in.Queue(*ev);
                    break;
            }
        }
        return m_Open;
    }

private:
    // On a high-DPI display the drawable can have more pixels than the window has units, say 1600
    // x 1200 for 800 x 600. SDL gives mouse positions in window units, so the mapping needs both
    // sizes.
    void UpdateSize() {
        SDL_GL_GetDrawableSize(m_Window, &m_W, &m_H);
        SDL_GetWindowSize(m_Window, &m_WinW, &m_WinH);
        m_Input.SetSize(m_W, m_H, m_WinW, m_WinH);
    }
    SDL_Window* m_Window = nullptr;
    SDL_GLContext m_Context = nullptr;
    int m_W = 0, m_H = 0, m_WinW = 0, m_WinH = 0;
    int m_Rate = 60;
    bool m_Open = true;
    SdlInputMapping m_Input;
};

}  // namespace

std::unique_ptr<WindowContext> WindowContext::Open(const std::string& title, int width, int height) {
    return std::make_unique<SdlWindow>(title, width, height);
}

}  // namespace vanta::render
