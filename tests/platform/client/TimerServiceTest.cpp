#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/client/TimerService.h"

namespace {

using namespace Solvo::Platform;

// Every wait lasts until the gate opens (it then counts as run out) or until it is cut short.
class GateSleeper final : public ISleeper {
public:
    bool SleepFor(Milliseconds duration, std::stop_token stop) override {
        std::unique_lock lock(_mutex);
        _asked.push_back(duration.count());
        return _opened.wait(lock, stop, [&] { return _open; });
    }
    void Open() {
        std::lock_guard lock(_mutex);
        _open = true;
        _opened.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable_any _opened;
    std::vector<int64_t> _asked;
    bool _open = false;
};

struct Fired {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> names;
    std::function<void()> Record(std::string name) {
        return [this, name] {
            std::lock_guard lock(mutex);
            names.push_back(name);
            changed.notify_all();
        };
    }
    bool WaitForCount(size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return names.size() >= count; });
    }
};

TEST(TimerService, TimersFireInDeadlineOrderAndAStoppedOneNever) {
    GateSleeper sleeper;
    Fired fired;
    TimerService timers(sleeper);
    timers.Start(Milliseconds(30000), fired.Record("30 s"));
    timers.Start(Milliseconds(10000), fired.Record("10 s")); // sooner than the wait in progress
    const TimerService::TimerId stopped = timers.Start(Milliseconds(20000), fired.Record("20 s"));
    timers.Start(Milliseconds(25000), fired.Record("25 s"));
    timers.Stop(stopped);
    sleeper.Open();
    ASSERT_TRUE(fired.WaitForCount(3));
    std::lock_guard lock(fired.mutex);
    EXPECT_EQ(fired.names, (std::vector<std::string>{"10 s", "25 s", "30 s"}));
}

TEST(TimerService, PendingTimersDieWithTheServiceUnfired) {
    GateSleeper sleeper;
    std::atomic<int> fired{0};
    {
        TimerService timers(sleeper);
        timers.Start(Milliseconds(30000), [&] { fired.fetch_add(1); });
        timers.Start(Milliseconds(30000), [&] { fired.fetch_add(1); });
    } // the wait in progress is cut short; the gate never opens
    sleeper.Open();
    EXPECT_EQ(fired.load(), 0);
}

// A stopped head's wait is left to run out; the next timer then gets its own wait and fires.
TEST(TimerService, ATimerAfterAStoppedHeadStillFires) {
    GateSleeper sleeper;
    Fired fired;
    TimerService timers(sleeper);
    timers.Stop(timers.Start(Milliseconds(30000), fired.Record("stopped")));
    timers.Start(Milliseconds(30000), fired.Record("second"));
    sleeper.Open();
    ASSERT_TRUE(fired.WaitForCount(1));
    std::lock_guard lock(fired.mutex);
    EXPECT_EQ(fired.names, (std::vector<std::string>{"second"}));
}

} // namespace
