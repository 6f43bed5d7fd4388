#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>

namespace engine {

class RoutineRunner;
class Component;

// What a routine may wait for: `co_await engine::WaitForSeconds{1.5f};`
struct WaitForSeconds {
    float seconds; // of game time: scaled, frozen at time scale 0
};
struct WaitForSecondsRealtime {
    float seconds; // of real time, whatever the time scale
};
struct NextFrame {};          // resumes in the next frame, after the frame ticks
struct WaitForEndOfFrame {};  // resumes at the end of this frame, after drawing
struct WaitForPhysicsStep {}; // resumes after the next physics step
struct WaitUntil {
    std::function<bool()> condition; // checked once a frame, after the frame ticks
};
struct WaitWhile {
    std::function<bool()> condition;
};
// Work another thread does (a download, a gateway call, a background loop's answer): `done` tells whether it has
// ended, reading only what that thread publishes (an atomic). Already done: the routine goes on at once. Else it is
// checked once a frame, after the frame ticks, as WaitUntil is, and also between frames each time the engine is
// woken (Engine::ServeBetweenFrames), so the routine goes on as soon as the work ends, not a frame later.
struct WaitForWork {
    std::function<bool()> done;
};

// Identifies a started routine; the default handle names none.
struct RoutineHandle {
    uint64_t id = 0;
    bool Valid() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

// A stepped routine: a C++20 coroutine returning Routine, started on a component with
// StartRoutine. It runs at once up to its first wait, then resumes where the frame loop's
// order puts that wait. It ends when it returns, when it is stopped, or with its host (the host
// destroyed or its object deactivated). Awaiting another Routine starts it on the same host
// and resumes when it has ended.
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    enum class WaitKind {
        None,
        NextFrame,
        GameSeconds,
        RealSeconds,
        EndOfFrame,
        PhysicsStep,
        Until,
        While,
        Work,
        Routine
    };

    struct Wait {
        WaitKind kind = WaitKind::None;
        double until = 0.0;
        int frame = 0;
        uint64_t child = 0;
        std::function<bool()> condition;
    };

    struct Awaiter {
        bool ready = false;
        bool await_ready() const noexcept { return ready; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        void await_resume() const noexcept {}
    };

    struct promise_type {
        RoutineRunner* runner = nullptr;
        Component* host = nullptr;
        Wait wait;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        Awaiter await_transform(WaitForSeconds w);
        Awaiter await_transform(WaitForSecondsRealtime w);
        Awaiter await_transform(NextFrame);
        Awaiter await_transform(WaitForEndOfFrame);
        Awaiter await_transform(WaitForPhysicsStep);
        Awaiter await_transform(WaitUntil w);
        Awaiter await_transform(WaitWhile w);
        Awaiter await_transform(WaitForWork w);
        Awaiter await_transform(RoutineHandle h);
        Awaiter await_transform(Routine&& child);
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : _handle(o._handle) { o._handle = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool Valid() const { return static_cast<bool>(_handle); }
    // Hands the coroutine over (to the runner).
    Handle Release() {
        Handle h = _handle;
        _handle = {};
        return h;
    }

private:
    explicit Routine(Handle h) : _handle(h) {}
    Handle _handle;
};

} // namespace engine
