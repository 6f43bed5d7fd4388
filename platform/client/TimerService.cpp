/*
 * Fires callbacks from one thread that sleeps until the earliest deadline. Start and Stop edit two
 * maps that must always agree, one ordered by deadline and one by id, under _lock. Run sleeps and
 * calls back with the lock released, so it looks its timer up again after each sleep.
 */
#include "platform/client/TimerService.h"

namespace Solvo::Platform {

using SteadyClock = std::chrono::steady_clock;

TimerService::TimerService(ISleeper& sleeper) : _sleeper(sleeper) {}

TimerService::~TimerService() { Shutdown(); }

void TimerService::Shutdown() {
    std::jthread thread;
    {
        std::lock_guard lock(_lock);
        _timers.clear();
        _keys.clear();
        _wait.request_stop();
        // The thread is moved out and joined after the lock is released, because Run must retake
        // the lock before it can end.
        thread = std::move(_thread);
    }
    if (thread.joinable()) {
        thread.request_stop();
        thread.join();
    }
}

TimerService::TimerId TimerService::Start(Milliseconds duration, std::function<void()> onFire) {
    std::lock_guard lock(_lock);
    const TimerId id = _nextId++;
    // The id in the key keeps timers with equal deadlines apart and fires them in the order they
    // were started.
    const Key key{SteadyClock::now() + duration, id};
    _timers.emplace(key, std::move(onFire));
    _keys.emplace(id, key);
    if (!_thread.joinable()) {
        _thread = std::jthread([this](std::stop_token stop) { Run(stop); });
        _threadId = _thread.get_id();
    } else if (_idle) {
        _changed.notify_all();
    } else if (_waiting && key.first < _waitingUntil) {
        // With a wait until 30 s in progress, a timer due at 5 s cuts it short and one due at 40 s
        // doesn't.
        _wait.request_stop();
    }
    return id;
}

void TimerService::Stop(TimerId id, bool waitIfFiring) {
    if (id == 0) return;
    std::unique_lock lock(_lock);
    if (auto found = _keys.find(id); found != _keys.end()) {
        _timers.erase(found->second);
        _keys.erase(found);
        return;
    }
    // An id no longer in _keys has fired, is firing or was stopped. Waiting from inside the
    // callback would deadlock, as the thread would wait for itself.
    if (!waitIfFiring || std::this_thread::get_id() == _threadId) return;
    _fired.wait(lock, [&] { return _firing != id; });
}

void TimerService::Run(std::stop_token stop) {
    std::unique_lock lock(_lock);
    while (!stop.stop_requested()) {
        if (_timers.empty()) {
            _idle = true;
            _changed.wait(lock, stop, [&] { return !_timers.empty(); });
            _idle = false;
            continue;
        }
        const Key head = _timers.begin()->first;
        // Rounded up, so 0.4 ms left becomes a 1 ms sleep and not a zero that fires early.
        const auto left = std::chrono::ceil<Milliseconds>(head.first - SteadyClock::now());
        _waiting = true;
        _waitingUntil = head.first;
        // A stop source can't be reset once stop was requested, so each wait needs a new one.
        _wait = std::stop_source();
        const std::stop_token cut = _wait.get_token();
        lock.unlock();
        // A full wait of the sleeper counts as the time having passed, whatever the steady clock says.
        const bool elapsed = left.count() <= 0 || _sleeper.SleepFor(left, cut);
        lock.lock();
        _waiting = false;
        if (!elapsed || stop.stop_requested()) continue;
        // Stopped while waited for: the next timer is waited for anew.
        auto found = _timers.find(head);
        if (found == _timers.end()) continue;
        std::function<void()> onFire = std::move(found->second);
        _timers.erase(found);
        _keys.erase(head.second);
        // Set before the lock is released: Stop no longer finds the id in the maps and relies on
        // _firing to know that the callback is still running.
        _firing = head.second;
        lock.unlock();
        onFire();
        lock.lock();
        _firing = 0;
        _fired.notify_all();
    }
}

} // namespace Solvo::Platform
