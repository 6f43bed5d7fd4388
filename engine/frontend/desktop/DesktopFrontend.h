#pragma once

#include "engine/frontend/desktop/DesktopInput.h"
#include "engine/frontend/desktop/DesktopWindow.h"
#include "engine/frontend/desktop/ImGuiLayer.h"
#include "engine/frontend/desktop/PointerTracker.h"
#include "engine/frontend/desktop/SceneRenderer.h"
#include "engine/frontend/desktop/UiRenderer.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Engine;
class RectTransform;
} // namespace engine

namespace engine::desktop {

// Runs an engine in an SDL2 window: SDL events become the engine's input, every frame is drawn
// with OpenGL (the scene) and Dear ImGui (the UI model), paced to the engine's target frame rate
// with vsync where the driver has it.
class DesktopFrontend {
public:
    using Autopilot = std::function<void(Engine& engine, int frameIndex)>;

    explicit DesktopFrontend(Engine& engine);
    ~DesktopFrontend();
    DesktopFrontend(const DesktopFrontend&) = delete;
    DesktopFrontend& operator=(const DesktopFrontend&) = delete;

    // False (with the reason) when there is no display or no OpenGL 3.3.
    bool Open(const WindowSettings& settings, std::string* error);
    void Close();
    bool IsOpen() const { return _window.IsOpen(); }

    // Starts the engine if it has not been started.
    void Start(const char* firstScene = nullptr);
    // One frame, realDelta seconds after the last. False once the window is closed or the game
    // asked to quit.
    bool RunFrame(double realDelta);
    // Until the window closes or the game quits, on the real clock; then the engine's Quit.
    void Run();
    // Frames at a fixed delta, as fast as they go. False when stopped early.
    bool RunFrames(int frames, double frameDelta);

    // The next drawn frame is saved as PNG; the result is in ScreenshotError (empty: saved).
    void RequestScreenshot(std::string path);
    bool ScreenshotPending() const { return !_screenshotPath.empty(); }
    const std::string& ScreenshotError() const { return _screenshotError; }
    // Drawing off: the frame still runs, input and UI clicks still work, nothing is drawn.
    void SetDrawing(bool on) { _drawing = on; }
    bool Drawing() const { return _drawing; }
    // Called before every frame, after the window's events.
    void SetAutopilot(Autopilot autopilot) { _autopilot = std::move(autopilot); }

    // Window coordinates (pixels from the top left) of the centre of a screen-space UI rectangle.
    bool WindowPointOf(const RectTransform& rect, float* x, float* y) const;
    DesktopWindow& Window() { return _window; }
    const UiRenderer& Ui() const { return _ui; }
    Engine& GetEngine() { return _engine; }
    int FramesRun() const { return _framesRun; }
    bool Closed() const { return _closed; }

private:
    void PumpEvents();
    void DrawFrame();

    Engine& _engine;
    DesktopWindow _window;
    ImGuiLayer _imgui;
    SceneRenderer _scene;
    UiRenderer _ui;
    PointerTracker _pointer;
    DesktopInput _input;
    Autopilot _autopilot;
    std::string _screenshotPath;
    std::string _screenshotError;
    int _windowWidth = 0;
    int _windowHeight = 0;
    int _framesRun = 0;
    bool _drawing = true;
    bool _closed = false;
};

} // namespace engine::desktop
