#pragma once

#include <functional>
#include <vector>

#include "engine/core/Vector2.h"

namespace engine {

class Engine;

// Runs an engine without a window, at a fixed frame delta, as fast as the machine goes.
// Pointer input is scripted (queued presses, moves and releases at given frames) or produced by
// an autopilot callback before every frame.
class HeadlessFrontend {
public:
    struct PointerEvent {
        enum class Kind { Down, Move, Up };
        int frame = 0; // frames from now: 0 is the next frame run
        Kind kind = Kind::Down;
        Vector2 position;
    };
    using Autopilot = std::function<void(Engine& engine, int frameIndex)>;

    // frameDelta <= 0: 1 / the engine's target frame rate (1/60 s when it has none).
    explicit HeadlessFrontend(Engine& engine, float frameDelta = 0.0f);

    Engine& GetEngine() { return _engine; }
    float FrameDelta() const { return _frameDelta; }
    void SetFrameDelta(float seconds);
    // Starts the engine if it has not been started.
    void Start(const char* firstScene = nullptr);

    void RunFrames(int frames);
    // Runs until the condition holds after a frame (checked before the first frame too), or the
    // frame limit. Returns whether the condition held.
    bool RunUntil(const std::function<bool()>& condition, int maxFrames = 100000);
    // Enough frames to cover the seconds of real time.
    void RunSeconds(float seconds);
    int FramesRun() const { return _framesRun; }

    // Scripted pointer input.
    void Schedule(const PointerEvent& event);
    void PointerDown(const Vector2& position, int inFrames = 0);
    void PointerMove(const Vector2& position, int inFrames = 0);
    void PointerUp(const Vector2& position, int inFrames = 0);
    // Press now, release after the given seconds.
    void Hold(const Vector2& position, float seconds);
    void Tap(const Vector2& position) { Hold(position, 0.0f); }
    // A release over a screen-space button clicks it (default on).
    void SetClickUiButtons(bool on) { _clickUi = on; }
    void SetAutopilot(Autopilot autopilot) { _autopilot = std::move(autopilot); }
    // Called where a frontend would draw.
    void SetDrawHook(std::function<void()> draw) { _draw = std::move(draw); }

private:
    void FeedScripted();

    Engine& _engine;
    float _frameDelta;
    int _framesRun = 0;
    bool _clickUi = true;
    std::vector<PointerEvent> _script; // frame relative to _framesRun at scheduling, made absolute
    Autopilot _autopilot;
    std::function<void()> _draw;
};

} // namespace engine
