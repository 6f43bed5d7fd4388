/*
 * Drives a tween from a coroutine on the host component: each pass computes the value for the
 * current real time, hands it to the update callback and waits for the end of the frame. The
 * routine and all copies of the Tween share one state, so the Tween object itself may go away
 * while the animation runs.
 */
#include "game/Tween.h"

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace game {

namespace {

struct Runner {
    // Returns true when the tween is over.
    template <class State> static bool Step(State& s, double now) {
        if (s.finished) {
            return true;
        }
        // Checked before any easing, so a duration of 0 goes straight to the end value and the
        // easing function never gets it.
        if (now - s.startTime >= s.duration) {
            // Copies: a callback may drop the host and with it the routine that holds the state.
            auto update = s.update;
            auto finished = s.finished_;
            // Set before the callbacks, so Finished() is already true inside them and another
            // routine on the same state stops without calling them again.
            s.finished = true;
            if (update) {
                // The last update gets the exact end value, whatever the easing function would
                // return.
                update(s.endValue);
            }
            if (finished) {
                finished();
            }
            return true;
        }
        if (s.update) {
            const float elapsed = static_cast<float>(now - s.startTime);
            // The easing function takes elapsed time, start, change and duration: from 1 to 3 over
            // 2 s, half a second in, it is called as f(0.5, 1, 2, 2).
            const float value =
                s.f != nullptr ? s.f(elapsed, s.startValue, s.endValue - s.startValue, s.duration) : s.startValue;
            auto update = s.update;
            update(value);
        }
        return false;
    }
};

template <class State> engine::Routine Run(const engine::Time& time, std::shared_ptr<State> state) {
    while (!Runner::Step(*state, time.RealtimeSinceStartup())) {
        co_await engine::WaitForEndOfFrame{};
    }
}

} // namespace

Tween::Tween(const engine::Time& time, float startValue, float endValue, float duration)
    : _time(time),
      _state(std::make_shared<State>()) {
    _state->startValue = startValue;
    _state->endValue = endValue;
    _state->duration = duration;
    _state->startTime = time.RealtimeSinceStartup();
}

Tween& Tween::Ease(EasingFunction f) {
    _state->f = f;
    return *this;
}

Tween& Tween::OnUpdate(std::function<void(float)> update) {
    _state->update = std::move(update);
    return *this;
}

Tween& Tween::OnFinished(std::function<void()> finished) {
    _state->finished_ = std::move(finished);
    return *this;
}

// The clock is not reset here: a 1 s tween started 0.4 s after construction begins with the value
// for 0.4 s.
Tween& Tween::Start(engine::Component& host) {
    host.StartRoutine(Run(_time, _state));
    return *this;
}

float Tween::t() const { return static_cast<float>(_time.RealtimeSinceStartup() - _state->startTime); }

} // namespace game
