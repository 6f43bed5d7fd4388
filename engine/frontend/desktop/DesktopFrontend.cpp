/*
 * Ties an engine to an SDL window: RunFrame pumps events into the input helpers, calls the
 * autopilot, runs one engine frame and presents it. Drawing is passed to the engine as a callback,
 * so DrawFrame runs within Engine::Frame and not after it. Open must succeed before frames can
 * run, and Close undoes it in reverse, with the window last. _closed, set while pumping events,
 * and the engine's quit state both end the loop in Run, which adds real-time pacing and the final
 * Quit.
 */
#include "engine/frontend/desktop/DesktopFrontend.h"

#include "engine/core/Clipboard.h"
#include "engine/core/Engine.h"
#include "engine/ui/RectTransform.h"

#include <SDL.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace engine::desktop {

DesktopFrontend::DesktopFrontend(Engine& engine) : _engine(engine), _input(engine.GetInput()) {}

DesktopFrontend::~DesktopFrontend() { Close(); }

bool DesktopFrontend::Open(const WindowSettings& settings, std::string* error) {
    // Lets Open be called again on an open window; without one, Close returns at once.
    Close();
    _closed = false;
    if (!_window.Open(settings)) {
        if (error != nullptr) *error = _window.Error();
        return false;
    }
    std::string why;
    // The steps stop at the first failure. _ui.Init gives no reason, hence the general text when
    // why is empty. Close then calls every Shutdown, including for parts whose Init was not
    // reached.
    if (!_scene.Init(&_window.Gl(), &why) || !_ui.Init(&_window.Gl()) || !_imgui.Init(&_window, &why)) {
        if (error != nullptr) *error = why.empty() ? "cannot set up drawing" : why;
        Close();
        return false;
    }
    _window.WindowSize(&_windowWidth, &_windowHeight);
    _engine.GetScreen().SetSize(_windowWidth, _windowHeight);
    // The desktop's clipboard, which SDL serves to other programs while the window is open.
    _engine.UseModule<Clipboard>().SetBackend(
        [](std::string_view text) { return SDL_SetClipboardText(std::string(text).c_str()) == 0; },
        [] {
            // SDL hands over memory that must go back through SDL_free, so the text is copied
            // first.
            char* text = SDL_GetClipboardText();
            std::string copy = text != nullptr ? text : "";
            SDL_free(text);
            return copy;
        });
    return true;
}

void DesktopFrontend::Close() {
    if (!_window.IsOpen()) return;
    // The backend calls SDL's clipboard, which depends on the open window's video system, so it is
    // detached before anything is torn down.
    if (Clipboard* clipboard = _engine.FindModule<Clipboard>()) clipboard->SetBackend({}, {});
    // The parts below were set up with this window's OpenGL context; it must be current for them
    // to release what they hold there.
    SDL_GL_MakeCurrent(_window.Handle(), _window.Context());
    _imgui.Shutdown();
    _ui.Shutdown();
    _scene.Shutdown();
    _window.Close();
}

void DesktopFrontend::Start(const char* firstScene) {
    if (!_engine.Started()) _engine.Start(firstScene != nullptr ? firstScene : "");
}

void DesktopFrontend::PumpEvents() {
    // Both helpers get the size before the first event, and again on a size change, so events
    // later in the same batch are read against the new size.
    _window.WindowSize(&_windowWidth, &_windowHeight);
    _pointer.SetWindowSize(_windowWidth, _windowHeight);
    _input.SetWindowSize(_windowWidth, _windowHeight);
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        switch (e.type) {
        case SDL_QUIT:
            // Only noted here: the rest of the queue is still drained, and RunFrame acts on it
            // afterwards.
            _closed = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) _closed = true;
            // A phone app that goes to the background pauses; a minimised window is that.
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) _engine.SetPaused(true);
            if (e.window.event == SDL_WINDOWEVENT_RESTORED && _engine.Paused()) _engine.SetPaused(false);
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                _window.WindowSize(&_windowWidth, &_windowHeight);
                _pointer.SetWindowSize(_windowWidth, _windowHeight);
                _input.SetWindowSize(_windowWidth, _windowHeight);
            }
            break;
        default:
            break;
        }
        // Each event reaches all three, whatever the switch above did with it.
        _pointer.Handle(e);
        _input.Handle(e);
        _imgui.ProcessEvent(e);
    }
    _pointer.BeginFrame();
}

void DesktopFrontend::DrawFrame() {
    // Clicks land inside the frame, where game code expects them (destroys wait for its end).
    _ui.HandlePointer(_engine);
    _scene.UpdateParticles(_engine);
    // The two calls above run even with drawing off. A requested screenshot stays pending until a
    // frame is drawn.
    if (!_drawing) return;
    int width = 0, height = 0;
    // Drawable pixels can outnumber window units on high-density displays, so the scene gets this
    // size while the UI is also given the window's.
    _window.DrawableSize(&width, &height);
    _scene.Draw(_engine, width, height);
    _imgui.NewFrame(_pointer, UiRenderer::MainScale(_engine));
    _ui.Draw(_engine, _imgui, _scene, _windowWidth, _windowHeight);
    _imgui.Render();
    // Read back after the scene and UI are rendered but before RunFrame presents, since the back
    // buffer's contents are not dependable after a swap.
    if (!_screenshotPath.empty()) {
        RgbaImage image;
        _screenshotError.clear();
        if (!_window.Capture(&image)) {
            _screenshotError = "cannot read the frame back";
        } else {
            PngFile::Write(_screenshotPath, image, &_screenshotError);
        }
        // Cleared on failure too, so one request makes one attempt and ScreenshotPending turns
        // false.
        _screenshotPath.clear();
    }
}

bool DesktopFrontend::RunFrame(double realDelta) {
    if (!_window.IsOpen() || _closed || _engine.HasQuit()) return false;
    Start();
    PumpEvents();
    // The events just pumped may have closed the window; no engine frame is run then.
    if (_closed) return false;
    if (_autopilot) _autopilot(_engine, _framesRun);
    // Set before the frame, so game code in it already sees a resize.
    _engine.GetScreen().SetSize(_windowWidth, _windowHeight);
    _engine.Frame(realDelta, [this] { DrawFrame(); });
    ++_framesRun;
    if (_drawing) _window.Present();
    // The frame in which a quit is asked for is still finished and presented; calling Quit is left
    // to the caller, as Run does.
    return !_closed && !_engine.QuitRequested() && !_engine.HasQuit();
}

void DesktopFrontend::Run() {
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    // The first frame has no predecessor to measure, so it is taken as 1/60 s.
    double delta = 1.0 / 60.0;
    FrameGap gap(_engine);
    while (RunFrame(delta)) {
        // vsync paces the swap where the driver has it; otherwise wait to the target rate, going on meanwhile with
        // the routines whose work ends (a download, a gateway answer) rather than holding them to the next frame.
        const int fps = _engine.TargetFrameRate();
        Uint64 now = SDL_GetPerformanceCounter();
        if (fps > 0) {
            const double target = 1.0 / fps;
            const double spent = static_cast<double>(now - last) / frequency;
            // A remainder of 1.5 ms or less is not waited for. At 60 fps the target is about 16.7
            // ms: after 10 ms it waits 6.7, after 15.5 it goes straight on.
            if (spent < target - 0.0015) gap.Wait(target - spent);
            // Read again so that the delta includes the wait.
            now = SDL_GetPerformanceCounter();
        }
        // A long stall, such as a 3-second load, counts as 0.25 s, so the game does not leap
        // ahead.
        delta = std::clamp(static_cast<double>(now - last) / frequency, 0.0, 0.25);
        last = now;
    }
    _engine.Quit();
}

bool DesktopFrontend::RunFrames(int frames, double frameDelta) {
    for (int i = 0; i < frames; ++i) {
        // Uses neither the clock nor the wait in Run, and does not call Quit when it stops early.
        if (!RunFrame(frameDelta)) return false;
    }
    return true;
}

void DesktopFrontend::RequestScreenshot(std::string path) {
    // A second request before the next drawn frame replaces the first. The old error goes too, so
    // it cannot be taken for this request's result.
    _screenshotPath = std::move(path);
    _screenshotError.clear();
}

bool DesktopFrontend::WindowPointOf(const RectTransform& rect, float* x, float* y) const {
    const Rect r = rect.ScreenRect();
    // Fails only when both sides are empty, leaving x and y untouched; a rectangle with one
    // positive side still has a centre. The screen rectangle counts y from the bottom and the
    // window from the top: in a 600-high window, y 100 with height 50 gives 600 - 125 = 475.
    if (r.width <= 0 && r.height <= 0) return false;
    *x = r.x + r.width * 0.5f;
    *y = static_cast<float>(_windowHeight) - (r.y + r.height * 0.5f);
    return true;
}

} // namespace engine::desktop
