/*
 * Runs a delayed action as a routine that compares the real-time clock with a due time, holding
 * the timer's state by shared pointer.
 */
#include "game/Future.h"

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace game {

namespace {

engine::Routine Wait(const engine::Time& time, [[maybe_unused]] std::shared_ptr<void> keep, double when, bool* finished,
                     std::function<void()>* action) {
    for (;;) {
        // finished is set before the action runs, so the action already sees the timer as done.
        if (time.RealtimeSinceStartup() >= when) {
            *finished = true;
            if (*action) {
                // The action may drop the last other copy of the timer; keep it alive while it runs.
                std::function<void()> run = *action;
                run();
            }
            co_return;
        }
        co_await engine::WaitForEndOfFrame{};
    }
}

} // namespace

Future::Future(engine::Component& host, float seconds, std::function<void()> finished)
    : _state(std::make_shared<State>()) {
    const engine::Time& time = host.GetEngine().GetTime();
    _state->when = time.RealtimeSinceStartup() + seconds;
    _state->action = std::move(finished);
    // Passing _state itself keeps the two raw pointers into it valid after the Future is gone.
    host.StartRoutine(Wait(time, _state, _state->when, &_state->finished, &_state->action));
}

} // namespace game
