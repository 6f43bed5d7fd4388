/*
 * Hands callables from any thread to the one that drains them, and counts wakes so that a wait
 * misses none. Post and Wake raise the counter under the lock and notify after releasing it;
 * WaitForWake compares it with the value it last saw.
 */
#include "engine/core/MainThreadQueue.h"

#include <chrono>
#include <exception>
#include <string>

#include "engine/core/Log.h"

namespace engine {

MainThreadQueue::MainThreadQueue(Log& log) : _log(log) {}

void MainThreadQueue::Post(std::function<void()> work) {
    if (!work) {
        return;
    }
    {
        std::lock_guard guard(_lock);
        _posted.push_back(std::move(work));
        ++_wakes;
    }
    _woken.notify_one();
}

void MainThreadQueue::Wake() {
    {
        std::lock_guard guard(_lock);
        ++_wakes;
    }
    _woken.notify_one();
}

bool MainThreadQueue::WaitForWake(double seconds) {
    std::unique_lock guard(_lock);
    const auto woken = [this] { return _wakes != _wakesSeen; };
    // The predicate also filters out spurious wakeups. Zero or negative seconds only poll. Two
    // posts before the call make it return true once, not twice.
    const bool wake = seconds > 0.0 ? _woken.wait_for(guard, std::chrono::duration<double>(seconds), woken) : woken();
    _wakesSeen = _wakes;
    return wake;
}

void MainThreadQueue::Drain() {
    _frameLoop.store(std::this_thread::get_id(), std::memory_order_relaxed);
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard guard(_lock);
        // The batch runs unlocked, so work may itself call Post.
        batch.swap(_posted);
    }
    for (std::function<void()>& work : batch) {
        try {
            work();
        } catch (const std::exception& e) {
            _log.Error(std::string("Main-thread work threw: ") + e.what());
        } catch (...) {
            _log.Error("Main-thread work threw an unknown exception");
        }
    }
}

bool MainThreadQueue::OnFrameLoop() const {
    // Before the first Drain the stored id is the default one, which matches no running thread.
    return _frameLoop.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

size_t MainThreadQueue::Count() const {
    std::lock_guard guard(_lock);
    return _posted.size();
}

} // namespace engine
