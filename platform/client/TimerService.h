#pragma once
// The client's one timer thread for the request time-outs: starting or stopping a timer costs a lock and a map
// update, not a thread and, in the usual case, not even a wake-up: a stopped timer's wait is left to run out, and
// only a timer due sooner than the wait in progress cuts it short. Waits go through the client's injected
// sleeper, so a 30 s time-out runs in a test in no time.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

#include "platform/client/Clock.h"

namespace Solvo::Platform {

class TimerService {
public:
    using TimerId = uint64_t;

    explicit TimerService(ISleeper& sleeper);
    // Stops the thread; timers still pending never fire.
    ~TimerService();
    TimerService(const TimerService&) = delete;
    TimerService& operator=(const TimerService&) = delete;

    // Runs onFire on the timer thread once duration has passed, unless stopped first. Never returns 0.
    TimerId Start(Milliseconds duration, std::function<void()> onFire);
    // After it returns the timer will not fire. With waitIfFiring, a callback already running on the timer
    // thread has also ended (not when called from that callback); without, it may still be running: callers
    // holding a lock that the callback takes pass false.
    void Stop(TimerId id, bool waitIfFiring = true);
    // Drops every pending timer and ends the thread (the next Start begins a new one). Not from a callback.
    void Shutdown();

private:
    using Key = std::pair<std::chrono::steady_clock::time_point, TimerId>;
    void Run(std::stop_token stop);

    ISleeper& _sleeper;
    std::mutex _lock;
    std::condition_variable_any _changed;
    std::map<Key, std::function<void()>> _timers; // by deadline
    std::map<TimerId, Key> _keys;
    TimerId _nextId = 1;
    bool _idle = false;                                  // waiting for a first timer
    bool _waiting = false;                               // waiting for _waitingUntil
    std::chrono::steady_clock::time_point _waitingUntil; // the deadline of the wait in progress
    std::stop_source _wait;                              // cuts that wait short
    TimerId _firing = 0;                                 // the timer whose callback is running
    std::condition_variable _fired;
    std::jthread _thread; // started with the first timer
    std::thread::id _threadId;
};

} // namespace Solvo::Platform
