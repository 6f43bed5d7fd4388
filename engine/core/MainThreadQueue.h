#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class Log;

// The one hand-off from other threads to the frame loop. Any thread may post; the engine drains the queue once
// a frame, at the start (see Engine::Frame), running the work in posting order on the frame loop. Work posted
// while a drain runs waits for the next one, so a drain always ends. Work that throws is logged as an error and
// the drain goes on.
class MainThreadQueue {
public:
    explicit MainThreadQueue(Log& log);
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    // Any thread. Empty work is ignored.
    void Post(std::function<void()> work);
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
    std::atomic<std::thread::id> _frameLoop{};
};

} // namespace engine
