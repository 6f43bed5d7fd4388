/*
 * Waits out the time between two frames in slices, serving the engine at each wake.
 */
#include "engine/core/FrameGap.h"

#include <chrono>
#include <utility>

#include "engine/core/Engine.h"

namespace engine {

FrameGap::FrameGap(Engine& engine, Now now, WaitForWake waitForWake)
    : _engine(engine),
      _now(std::move(now)),
      _waitForWake(std::move(waitForWake)) {
    if (!_now) {
        _now = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
    }
    if (!_waitForWake) {
        _waitForWake = [&engine](double seconds) { return engine.GetMainThreadQueue().WaitForWake(seconds); };
    }
}

void FrameGap::Wait(double seconds) {
    // Negated so that NaN returns at once too.
    if (!(seconds > 0.0)) {
        return;
    }
    // Fixed once, so serving time counts: of 10 ms, a wake after 4 and 3 spent serving leave 3 to
    // wait.
    const double end = _now() + seconds;
    for (double left = seconds; left > 0.0; left = end - _now()) {
        if (_waitForWake(left)) {
            _engine.ServeBetweenFrames();
            ++_served;
        }
    }
}

} // namespace engine
