#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class Log;

// The one hand-off from other threads to the frame loop. Any thread may post; the engine drains the queue once
// a frame, at the start (see Engine::Frame), running the work in posting order on the frame loop. Work posted
// while a drain runs waits for the next one, so a drain always ends. Work that throws is logged as an error and
// the drain goes on. Between frames the frame loop may wait on the queue (WaitForWake) instead of sleeping, so that
// another thread can tell it that something is in: posted work, or work a routine waits for (WaitForWork).
class MainThreadQueue {
public:
    explicit MainThreadQueue(Log& log);
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    // Any thread. Empty work is ignored. Wakes the frame loop's wait.
    void Post(std::function<void()> work);
    // Any thread: wakes the frame loop's wait without posting work. A worker whose result the frame loop reads for
    // itself (a routine waiting for work) calls it once the result is published.
    void Wake();
    // Frame loop, between frames: true as soon as the queue is woken after the previous call (a wake that came
    // before this call counts), false once `seconds` of real time passed without a wake.
    bool WaitForWake(double seconds);
    // Frame loop: runs what was posted before the call.
    void Drain();
    // True on the thread that drains the queue (once it has drained it once): work posted there reaches the frame
    // loop without the hop.
    bool OnFrameLoop() const;
    // Posted and not yet run.
    size_t Count() const;

private:
    Log& _log;
    mutable std::mutex _lock;
    std::vector<std::function<void()>> _posted;
    std::condition_variable _woken;
    uint64_t _wakes = 0;     // under _lock
    uint64_t _wakesSeen = 0; // under _lock; as far as WaitForWake has looked
    std::atomic<std::thread::id> _frameLoop{};
};

} // namespace engine
