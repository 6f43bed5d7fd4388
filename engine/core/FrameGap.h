#pragma once

#include <functional>

namespace engine {

class Engine;

// The wait between two frames of a frame loop paced in real time (the headless run's frames, a window's frame
// limiter). Rather than sleep through it, it waits on the engine's main-thread queue: each time another thread wakes
// the queue (work posted, a worker done) the routines whose work has ended go on at once
// (Engine::ServeBetweenFrames), then it waits out the rest. The frames keep their spacing, so frame time is what it
// was; a routine waiting for a download or a gateway answer just need not wait for the next frame. Frame loop only.
class FrameGap {
public:
    using Now = std::function<double()>;                     // monotonic seconds
    using WaitForWake = std::function<bool(double seconds)>; // true when woken before the seconds passed

    // By default the steady clock and the engine's main-thread queue; tests inject both.
    explicit FrameGap(Engine& engine, Now now = {}, WaitForWake waitForWake = {});

    // Returns once `seconds` have passed (at once for 0 or less).
    void Wait(double seconds);
    // Times the engine was served between frames so far.
    int Served() const { return _served; }

private:
    Engine& _engine;
    Now _now;
    WaitForWake _waitForWake;
    int _served = 0;
};

} // namespace engine
