/*
 * Keeps started routines in a list and resumes those whose wait is over at fixed points of the
 * frame. A resumed routine may start or stop others or itself, so the loops go by index, entries
 * live behind stable pointers, and stopping only marks an entry whose code is on the stack. Sweep
 * frees finished entries once no pass or resume is active. Exceptions from routines and their
 * conditions are logged and end just that routine.
 */
#include "engine/core/RoutineRunner.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

RoutineRunner::RoutineRunner(Time& time, Log& log) : _time(time), _log(log) {}

RoutineRunner::~RoutineRunner() { Clear(); }

// Takes over the coroutine frame, links its promise to this runner and host, and runs it to its
// first wait. An empty routine gives the default handle.
RoutineHandle RoutineRunner::Start(Component* host, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) {
        return {};
    }
    auto entry = std::make_unique<Entry>();
    entry->id = _nextId++;
    entry->host = host;
    entry->handle = h;
    h.promise().runner = this;
    h.promise().host = host;
    Entry& e = *entry;
    _entries.push_back(std::move(entry));
    // Holds off Sweep, which the routine may trigger by stopping something, while Resume still
    // uses the entry.
    ++_phaseDepth;
    Resume(e);
    --_phaseDepth;
    // Read before Sweep, which may free the entry.
    const RoutineHandle result{e.id};
    Sweep();
    return result;
}

void RoutineRunner::Resume(Entry& e) {
    if (e.stopped || !e.handle || e.handle.done()) {
        return;
    }
    // Cleared before resuming, so the next co_await writes into a fresh record.
    e.handle.promise().wait = {};
    e.running = true;
    e.handle.resume();
    e.running = false;
    const bool finished = e.handle.done();
    if (finished) {
        if (e.handle.promise().error) {
            try {
                std::rethrow_exception(e.handle.promise().error);
            } catch (const std::exception& ex) {
                _log.Error(std::string("Routine ended by an exception: ") + ex.what());
            } catch (...) {
                _log.Error("Routine ended by an exception");
            }
        }
        e.stopped = true;
    }
    // Covers both a normal end and a routine stopped from its own code, whose frame could not be
    // destroyed until it suspended.
    if (e.stopped && e.handle) {
        e.handle.destroy();
        e.handle = {};
    }
    // Only a routine that ran to its end wakes its waiters here. Those of a stopped one are found
    // by Ready in the next frame-tick or end-of-frame pass.
    if (finished) {
        ResumeWaitersOf(e.id);
    }
}

// A routine that waited for another goes on as soon as that one has run to its end, in the same frame, so a
// chain of nested routines costs no frame per level.
void RoutineRunner::ResumeWaitersOf(uint64_t id) {
    ++_phaseDepth;
    // The size is read again each time, since a resumed waiter can start routines and grow the
    // list.
    for (size_t i = 0; i < _entries.size(); ++i) {
        Entry& waiter = *_entries[i];
        if (waiter.stopped || waiter.running || !waiter.handle) {
            continue;
        }
        const Routine::Wait& w = waiter.handle.promise().wait;
        if (w.kind == Routine::WaitKind::Routine && w.child == id) {
            Resume(waiter);
        }
    }
    --_phaseDepth;
}

void RoutineRunner::Stop(RoutineHandle handle) {
    Entry* e = Find(handle.id);
    if (e == nullptr || e->stopped) {
        return;
    }
    // Marked before the frame is destroyed, so a destructor in it that stops the same handle
    // returns early. A running frame is left for Resume or ResumePhase to destroy.
    e->stopped = true;
    if (!e->running && e->handle) {
        e->handle.destroy();
        e->handle = {};
    }
    Sweep();
}

void RoutineRunner::StopAll(Component* host) {
    // Index loop: destroying a frame may run destructors that start or stop routines.
    for (size_t i = 0; i < _entries.size(); ++i) {
        Entry& e = *_entries[i];
        if (e.host != host || e.stopped) {
            continue;
        }
        e.stopped = true;
        if (!e.running && e.handle) {
            e.handle.destroy();
            e.handle = {};
        }
    }
    Sweep();
}

bool RoutineRunner::IsRunning(RoutineHandle handle) const {
    const Entry* e = Find(handle.id);
    return e != nullptr && !e->stopped;
}

int RoutineRunner::Count() const {
    // Stopped entries can still be in the list awaiting Sweep, so the list size would be too high.
    int n = 0;
    for (const auto& e : _entries) {
        n += e->stopped ? 0 : 1;
    }
    return n;
}

void RoutineRunner::Clear() {
    for (size_t i = 0; i < _entries.size(); ++i) {
        Entry& e = *_entries[i];
        e.stopped = true;
        if (!e.running && e.handle) {
            e.handle.destroy();
            e.handle = {};
        }
    }
    Sweep();
}

// Tells whether a wait is over in the given phase. Most kinds need frame > w.frame, so even a wait
// of 0 seconds lasts until a later frame.
bool RoutineRunner::Ready(const Entry& e, Routine::WaitKind phase) const {
    const Routine::Wait& w = e.handle.promise().wait;
    const int frame = _time.FrameCount();
    using K = Routine::WaitKind;
    // Between frames only work that has ended counts; nothing waits for a frame there.
    if (phase == K::Work) {
        return w.kind == K::Work && (!w.condition || w.condition());
    }
    switch (w.kind) {
    case K::None:
        return phase == K::NextFrame;
    case K::NextFrame:
        return phase == K::NextFrame && frame > w.frame;
    case K::GameSeconds:
        return phase == K::NextFrame && frame > w.frame && _time.GameTime() >= w.until;
    case K::RealSeconds:
        return phase == K::NextFrame && frame > w.frame && _time.RealtimeSinceStartup() >= w.until;
    case K::Until:
    case K::Work:
        return phase == K::NextFrame && frame > w.frame && (!w.condition || w.condition());
    case K::While:
        // An empty condition counts as false, so the wait ends at the next frame's pass.
        return phase == K::NextFrame && frame > w.frame && !(w.condition && w.condition());
    case K::EndOfFrame:
        // Asked for during this frame's end-of-frame pass (or after it): the next one.
        return phase == K::EndOfFrame && frame > w.frame;
    case K::PhysicsStep:
        return phase == K::PhysicsStep && _physicsSteps > w.child;
    case K::Routine:
        // Tested in two phases, so a parent whose child was stopped after the frame ticks can
        // still go on at the end of the same frame.
        return (phase == K::NextFrame || phase == K::EndOfFrame) && !IsRunning(RoutineHandle{w.child});
    }
    return false;
}

void RoutineRunner::ResumePhase(Routine::WaitKind phase) {
    ++_phaseDepth;
    // Routines started during the pass lie beyond this count. They have already run to their first
    // wait and are not tested until a later pass.
    const size_t count = _entries.size();
    for (size_t i = 0; i < count && i < _entries.size(); ++i) {
        Entry& e = *_entries[i];
        if (e.stopped || e.running || !e.handle) {
            continue;
        }
        // A condition is game code: it may stop this very routine, or throw.
        e.running = true;
        bool ready = false;
        try {
            ready = Ready(e, phase);
        } catch (const std::exception& ex) {
            _log.Error(std::string("Routine condition threw: ") + ex.what());
            e.stopped = true;
        } catch (...) {
            _log.Error("Routine condition threw");
            e.stopped = true;
        }
        e.running = false;
        // Stop leaves a running entry's frame alone, so one stopped by its own condition, or by a
        // throw from it, is cleaned up here.
        if (e.stopped) {
            if (e.handle) {
                e.handle.destroy();
                e.handle = {};
            }
            continue;
        }
        if (ready) {
            Resume(e);
        }
    }
    --_phaseDepth;
    Sweep();
}

void RoutineRunner::ResumeAfterFrameTicks() { ResumePhase(Routine::WaitKind::NextFrame); }

void RoutineRunner::ResumeWorkDone() { ResumePhase(Routine::WaitKind::Work); }

void RoutineRunner::ResumeEndOfFrame() {
    // Recorded before resuming, so a routine that awaits the end of frame inside this pass is put
    // off to the next frame.
    _endOfFramePhaseFrame = _time.FrameCount();
    ResumePhase(Routine::WaitKind::EndOfFrame);
}

void RoutineRunner::ResumeAfterPhysicsStep() {
    // Counted before resuming: a wait that stored 5 is ready at 6, while one made during this pass
    // stores 6 and needs 7.
    ++_physicsSteps;
    ResumePhase(Routine::WaitKind::PhysicsStep);
}

void RoutineRunner::Sweep() {
    // Callers further up the stack still hold references or indexes into the list. The outermost
    // call sweeps later.
    if (_phaseDepth > 0) {
        return;
    }
    for (const auto& e : _entries) {
        if (e->running) {
            return;
        }
    }
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                  [](const std::unique_ptr<Entry>& e) { return e->stopped && !e->handle; }),
                   _entries.end());
}

RoutineRunner::Entry* RoutineRunner::Find(uint64_t id) const {
    // Ids start at 1, so 0 stands for no routine.
    if (id == 0) {
        return nullptr;
    }
    for (const auto& e : _entries) {
        if (e->id == id) {
            return e.get();
        }
    }
    return nullptr;
}

} // namespace engine
