#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Routine.h"

namespace engine {

class Log;
class Time;

// Owns every running routine of an engine and resumes them at their places in the frame.
class RoutineRunner {
public:
    RoutineRunner(Time& time, Log& log);
    ~RoutineRunner();
    RoutineRunner(const RoutineRunner&) = delete;
    RoutineRunner& operator=(const RoutineRunner&) = delete;

    // Runs the routine up to its first wait. Returns an empty handle if it ended right away.
    RoutineHandle Start(Component* host, Routine routine);
    void Stop(RoutineHandle handle);
    void StopAll(Component* host);
    bool IsRunning(RoutineHandle handle) const;
    int Count() const;
    void Clear();

    // Called by the frame loop.
    void ResumeAfterFrameTicks();
    // Between frames: the routines waiting for work (WaitForWork) that has ended, in starting order.
    void ResumeWorkDone();
    void ResumeEndOfFrame();
    void ResumeAfterPhysicsStep();

    const Time& GetTime() const { return _time; }
    // The frame whose end-of-frame pass has begun most recently.
    int EndOfFramePhaseFrame() const { return _endOfFramePhaseFrame; }
    uint64_t PhysicsSteps() const { return _physicsSteps; }

private:
    struct Entry {
        uint64_t id = 0;
        Component* host = nullptr;
        Routine::Handle handle;
        bool running = false; // inside a resume right now
        bool stopped = false;
    };

    void Resume(Entry& e);
    void ResumeWaitersOf(uint64_t id);
    bool Ready(const Entry& e, Routine::WaitKind phase) const;
    void ResumePhase(Routine::WaitKind phase);
    void Sweep();
    Entry* Find(uint64_t id) const;

    Time& _time;
    Log& _log;
    std::vector<std::unique_ptr<Entry>> _entries;
    uint64_t _nextId = 1;
    int _phaseDepth = 0;
    int _endOfFramePhaseFrame = -1;
    uint64_t _physicsSteps = 0;
};

} // namespace engine
