#pragma once

#include "engine/frontend/desktop/GlApi.h"
#include "engine/frontend/desktop/PngFile.h"

#include <string>

struct SDL_Window;

namespace engine::desktop {

struct WindowSettings {
    std::string title = "Veyra Arena";
    int width = 1280;
    int height = 720;
    bool vsync = true;
    bool hidden = false; // for measurements that must not depend on a compositor
    // SDL falls back to an off-screen surface when there is no display. Fine for screenshots, useless
    // for playing: refused unless asked for.
    bool allowOffscreen = false;
    int msaaSamples = 4; // smooth edges; 0 or a driver without it: none
    // Shrinks the size, keeping its shape, to the display's usable area (less the window's title bar), so a
    // tall phone-shaped window opens whole on a laptop's screen. Off: the size is taken as it is.
    bool fitToDisplay = false;
};

// The SDL2 window with its OpenGL 3.3 core context. Owns SDL's video subsystem for its lifetime.
class DesktopWindow {
public:
    DesktopWindow() = default;
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Height kept free for the title bar the window manager adds around a fitted window.
    static constexpr int TITLE_BAR_PIXELS = 40;

    // False with Error() set when there is no display or no usable GL 3.3 context.
    bool Open(const WindowSettings& settings);
    // The largest size of the same shape as width x height that fits the area; never larger than asked, never
    // below one pixel. An empty area leaves the size alone.
    static void FitInside(int areaWidth, int areaHeight, int* width, int* height);
    void Close();

    bool IsOpen() const { return _window != nullptr; }
    const std::string& Error() const { return _error; }
    SDL_Window* Handle() const { return _window; }
    void* Context() const { return _context; }
    const GlApi& Gl() const { return _gl; }

    // Size of the framebuffer in pixels (differs from the window size on high-density screens).
    void DrawableSize(int* width, int* height) const;
    void WindowSize(int* width, int* height) const;
    void Resize(int width, int height);
    bool VsyncOn() const { return _vsync; }
    void Present();
    // Reads back the frame drawn so far (call before Present), rows from the top.
    bool Capture(RgbaImage* image) const;

private:
    bool Fail(const std::string& what);
    bool CreateSurface(const WindowSettings& settings, int samples);

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _sdlStarted = false;
    bool _vsync = false;
    GlApi _gl;
    std::string _error;
};

} // namespace engine::desktop
