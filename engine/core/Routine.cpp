/*
 * Translates what a coroutine awaits into a Wait record in its promise, which RoutineRunner later
 * tests to decide when to resume. The record keeps the frame of the request plus a due time, a
 * counter or a condition. Waits on work or on another routine may already be over, in which case
 * the coroutine goes on without suspending. Routine itself owns the coroutine frame only until
 * Release hands it over.
 */
#include "engine/core/Routine.h"

#include "engine/core/RoutineRunner.h"
#include "engine/core/Time.h"

namespace engine {

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        // The frame held so far is destroyed first, or it would leak; the self-check keeps a
        // self-move from destroying the frame it is keeping.
        if (_handle) {
            _handle.destroy();
        }
        _handle = o._handle;
        o._handle = {};
    }
    return *this;
}

Routine::~Routine() {
    // Never started: nothing else owns the frame.
    if (_handle) {
        _handle.destroy();
    }
}

namespace {

Routine::Wait MakeWait(const RoutineRunner* runner, Routine::WaitKind kind) {
    Routine::Wait w;
    w.kind = kind;
    w.frame = runner != nullptr ? runner->GetTime().FrameCount() : 0;
    return w;
}

} // namespace

Routine::Awaiter Routine::promise_type::await_transform(WaitForSeconds w) {
    wait = MakeWait(runner, WaitKind::GameSeconds);
    wait.until = (runner != nullptr ? runner->GetTime().GameTime() : 0.0) + static_cast<double>(w.seconds);
    return {};
}

Routine::Awaiter Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
    wait = MakeWait(runner, WaitKind::RealSeconds);
    wait.until = (runner != nullptr ? runner->GetTime().RealtimeSinceStartup() : 0.0) + static_cast<double>(w.seconds);
    return {};
}

Routine::Awaiter Routine::promise_type::await_transform(NextFrame) {
    wait = MakeWait(runner, WaitKind::NextFrame);
    return {};
}

Routine::Awaiter Routine::promise_type::await_transform(WaitForEndOfFrame) {
    wait = MakeWait(runner, WaitKind::EndOfFrame);
    // Asked for before this frame's end-of-frame pass: this frame's; during or after it: the next.
    if (runner == nullptr || runner->EndOfFramePhaseFrame() != wait.frame) {
        // Makes the runner's test frame > w.frame true in this same frame. Asked for in frame 10
        // before the pass, 9 is stored and frame 10 resumes it; asked for during the pass, 10 is
        // stored and frame 11 does.
        wait.frame -= 1;
    }
    return {};
}

Routine::Awaiter Routine::promise_type::await_transform(WaitForPhysicsStep) {
    wait = MakeWait(runner, WaitKind::PhysicsStep);
    // For this kind of wait, child holds the step count, not a routine id.
    wait.child = runner != nullptr ? runner->PhysicsSteps() : 0;
    return {};
}

Routine::Awaiter Routine::promise_type::await_transform(WaitUntil w) {
    wait = MakeWait(runner, WaitKind::Until);
    wait.condition = std::move(w.condition);
    return {};
}

Routine::Awaiter Routine::promise_type::await_transform(WaitWhile w) {
    wait = MakeWait(runner, WaitKind::While);
    wait.condition = std::move(w.condition);
    return {};
}

Routine::Awaiter Routine::promise_type::await_transform(WaitForWork w) {
    Awaiter a;
    // An empty function counts as work already done.
    a.ready = !w.done || w.done();
    if (!a.ready) {
        wait = MakeWait(runner, WaitKind::Work);
        wait.condition = std::move(w.done);
    }
    return a;
}

Routine::Awaiter Routine::promise_type::await_transform(RoutineHandle h) {
    wait = MakeWait(runner, WaitKind::Routine);
    wait.child = h.id;
    Awaiter a;
    a.ready = runner == nullptr || !runner->IsRunning(h);
    if (a.ready) {
        wait = {};
    }
    return a;
}

Routine::Awaiter Routine::promise_type::await_transform(Routine&& child) {
    RoutineHandle h;
    if (runner != nullptr) {
        // Start runs the child up to its first wait right here. If it already ended, the handle is
        // no longer running and the parent goes on without suspending.
        h = runner->Start(host, std::move(child));
    }
    return await_transform(h);
}

} // namespace engine
