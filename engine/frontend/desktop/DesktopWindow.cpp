/*
 * Opens an SDL window with an OpenGL context, then resizes, presents and reads it back. Open sets
 * the hints before SDL starts, and loads the function table once the context is current. A failing
 * step goes through Fail, which notes the reason and closes whatever was already made. Close can
 * run at each of these stages, because it tests and clears every handle and flag on its own.
 */
#include "engine/frontend/desktop/DesktopWindow.h"

#include <SDL.h>

#include <algorithm>

namespace engine::desktop {

DesktopWindow::~DesktopWindow() { Close(); }

// SDL's message is read before Close, whose own SDL calls could replace it. The result is false so
// that callers can return it directly.
bool DesktopWindow::Fail(const std::string& what) {
    _error = what;
    const char* sdl = SDL_GetError();
    if (sdl != nullptr && sdl[0] != '\0') _error += ": " + std::string(sdl);
    Close();
    return false;
}

bool DesktopWindow::Open(const WindowSettings& settings) {
    Close();
    _error.clear();
    // Touch reaches us as finger events; the synthesized mouse events are told apart by their id.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    // Without this a mouse click could come in a second time as a touch.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Keeps SDL from asking an X11 window manager to bypass its compositor for this window.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return Fail("no display");
    _sdlStarted = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string video = driver != nullptr ? driver : "";
    if ((video == "offscreen" || video == "dummy") && !settings.allowOffscreen) {
        // SDL did start here, so a message left by a driver it tried earlier is cleared and not
        // appended to the error.
        SDL_ClearError();
        return Fail("no display");
    }

    WindowSettings sized = settings;
    SDL_Rect usable{};
    if (settings.fitToDisplay && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        // On a wide display a usable height of 1040 leaves 1000, so 1000 x 2000 becomes 500 x
        // 1000.
        FitInside(usable.w, usable.h - TITLE_BAR_PIXELS, &sized.width, &sized.height);
    }
    // With multisampling first; a driver that has none gets a plain surface.
    if (!CreateSurface(sized, std::max(0, settings.msaaSamples)) &&
        (settings.msaaSamples <= 0 || !CreateSurface(sized, 0))) {
        return Fail("no window with an OpenGL 3.3 core context");
    }

    // What was queued before this window (an earlier window's close, say) is not for it.
    SDL_PumpEvents();
    // The pump comes first so that events the system still holds are queued and dropped too.
    // Events from the new window's own creation go with them; its starting size is read through
    // WindowSize or DrawableSize.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    const char* missing = nullptr;
    if (!_gl.Load(&missing)) return Fail(std::string("missing GL entry point ") + missing);

    // Adaptive vsync first, plain vsync next; a driver without either runs on the frame limiter.
    _vsync = false;
    if (settings.vsync) {
        _vsync = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    return true;
}

// One attempt at window and context. The GL attributes must be set before the window is created,
// so they are set anew for each attempt. On failure both handles are null again, which lets Open
// try a second time without multisampling.
bool DesktopWindow::CreateSurface(const WindowSettings& settings, int samples) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= settings.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    _window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.width,
                               settings.height, flags);
    if (_window == nullptr) return false;
    SDL_SetWindowMinimumSize(_window, 320, 240);
    _context = SDL_GL_CreateContext(_window);
    if (_context == nullptr || SDL_GL_MakeCurrent(_window, _context) != 0) {
        if (_context != nullptr) SDL_GL_DeleteContext(_context);
        _context = nullptr;
        SDL_DestroyWindow(_window);
        _window = nullptr;
        return false;
    }
    return true;
}

void DesktopWindow::FitInside(int areaWidth, int areaHeight, int* width, int* height) {
    if (areaWidth <= 0 || areaHeight <= 0 || *width <= 0 || *height <= 0) return;
    if (*width <= areaWidth && *height <= areaHeight) return;
    // The tighter side decides, so both fit: 1600 x 1200 into 800 x 900 takes min(0.5, 0.75) and
    // gives 800 x 600.
    const double scale = std::min(static_cast<double>(areaWidth) / *width, static_cast<double>(areaHeight) / *height);
    *width = std::max(1, static_cast<int>(*width * scale));
    *height = std::max(1, static_cast<int>(*height * scale));
}

void DesktopWindow::Close() {
    // The context goes before its window, and SDL's video subsystem last, since both depend on it.
    if (_context != nullptr) {
        SDL_GL_DeleteContext(_context);
        _context = nullptr;
    }
    if (_window != nullptr) {
        SDL_DestroyWindow(_window);
        _window = nullptr;
    }
    if (_sdlStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        _sdlStarted = false;
    }
    // These pointers came from the context just deleted; users of Gl() must have released their GL
    // objects before this point.
    _gl = GlApi{};
}

void DesktopWindow::DrawableSize(int* width, int* height) const {
    *width = 0;
    *height = 0;
    if (_window != nullptr) SDL_GL_GetDrawableSize(_window, width, height);
}

void DesktopWindow::WindowSize(int* width, int* height) const {
    *width = 0;
    *height = 0;
    if (_window != nullptr) SDL_GetWindowSize(_window, width, height);
}

void DesktopWindow::Resize(int width, int height) {
    if (_window != nullptr) SDL_SetWindowSize(_window, width, height);
}

void DesktopWindow::Present() {
    if (_window != nullptr) SDL_GL_SwapWindow(_window);
}

bool DesktopWindow::Capture(RgbaImage* image) const {
    if (_window == nullptr) return false;
    int width = 0, height = 0;
    DrawableSize(&width, &height);
    if (width <= 0 || height <= 0) return false;
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<std::uint8_t> bottomUp(row * height);
    // The finished frame is still in the back buffer until Present. A pack alignment of 1 keeps
    // rows at width * 4 bytes without padding, as the buffer's size assumes.
    _gl.Finish();
    _gl.ReadBuffer(GL_BACK);
    _gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    _gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    image->width = width;
    image->height = height;
    image->pixels.resize(bottomUp.size());
    for (int y = 0; y < height; ++y) {
        // GL's first row is the bottom one: with a height of 3, output row 0 comes from row 2.
        std::copy_n(bottomUp.data() + row * (height - 1 - y), row, image->pixels.data() + row * y);
    }
    // The window has no meaningful alpha; a screenshot is opaque.
    for (size_t i = 3; i < image->pixels.size(); i += 4)
        image->pixels[i] = 255;
    return true;
}

} // namespace engine::desktop
