#pragma once

namespace engine {

// Frame time of one engine instance. The frame loop feeds it the real time that passed; nothing
// here reads a clock, so tests and the headless frontend run faster than real time.
class Time {
public:
    // Scaled seconds since start-up (the game clock; frozen while the time scale is 0).
    double GameTime() const { return _gameTime; }
    // Scaled frame delta; inside a physics step it is the fixed step.
    float DeltaTime() const { return _inPhysicsStep ? _fixedDeltaTime : _deltaTime; }
    float UnscaledDeltaTime() const { return _inPhysicsStep ? _fixedDeltaTime : _unscaledDeltaTime; }
    double UnscaledTime() const { return _unscaledTime; }
    // The scaled delta smoothed over recent frames.
    float SmoothDeltaTime() const { return _smoothDeltaTime; }
    // Real seconds since start-up, whatever the time scale.
    double RealtimeSinceStartup() const { return _realtime; }

    float TimeScale() const { return _timeScale; }
    // Negative scales count as 0.
    void SetTimeScale(float scale) { _timeScale = scale > 0.0f ? scale : 0.0f; }

    float FixedDeltaTime() const { return _fixedDeltaTime; }
    void SetFixedDeltaTime(float seconds) { _fixedDeltaTime = seconds > 1e-4f ? seconds : 1e-4f; }
    // Game time at the current (or last) physics step.
    double FixedTime() const { return _fixedTime; }
    // A long frame counts as at most this much game time.
    float MaximumDeltaTime() const { return _maximumDeltaTime; }
    void SetMaximumDeltaTime(float seconds) { _maximumDeltaTime = seconds > 1e-3f ? seconds : 1e-3f; }
    // Physics steps one frame may run before it gives up catching up.
    int MaxStepsPerFrame() const { return _maxStepsPerFrame; }
    void SetMaxStepsPerFrame(int steps) { _maxStepsPerFrame = steps > 0 ? steps : 1; }

    // Frames begun so far; the first frame is 1.
    int FrameCount() const { return _frameCount; }
    bool InPhysicsStep() const { return _inPhysicsStep; }

    // Driven by the engine's frame loop.
    void BeginFrame(double realDelta);
    // Number of physics steps this frame asks for (and consumes them from the accumulator).
    int TakePhysicsSteps();
    void BeginPhysicsStep();
    void EndPhysicsStep() { _inPhysicsStep = false; }

private:
    double _gameTime = 0.0;
    double _unscaledTime = 0.0;
    double _realtime = 0.0;
    double _fixedTime = 0.0;
    double _accumulator = 0.0;
    float _deltaTime = 0.0f;
    float _unscaledDeltaTime = 0.0f;
    float _smoothDeltaTime = 0.0f;
    float _timeScale = 1.0f;
    float _fixedDeltaTime = 0.02f;
    float _maximumDeltaTime = 1.0f / 3.0f;
    int _maxStepsPerFrame = 8;
    int _frameCount = 0;
    bool _inPhysicsStep = false;
};

} // namespace engine
