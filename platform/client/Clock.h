#pragma once
// Time as the platform client sees it: the device's UTC clock and a sleeper for every wait, both injected so a
// 16 s back-off or a 30 s time-out can run in a test in no time.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

namespace Solvo::Platform {

using Milliseconds = std::chrono::milliseconds;

// The device's UTC time in milliseconds since 1970-01-01.
class IClock {
public:
    virtual ~IClock() = default;
    virtual int64_t UtcNowMs() const = 0;
};

// Every wait of the client goes through here. Returns false when the wait was cut short by the stop token.
class ISleeper {
public:
    virtual ~ISleeper() = default;
    virtual bool SleepFor(Milliseconds duration, std::stop_token stop) = 0;
};

class SystemClock final : public IClock {
public:
    int64_t UtcNowMs() const override;
};

// Real waits; scale below 1 shortens every wait (only for tests against a live peer).
class RealSleeper final : public ISleeper {
public:
    explicit RealSleeper(double scale = 1.0) : _scale(scale) {}
    bool SleepFor(Milliseconds duration, std::stop_token stop) override;

private:
    double _scale;
};

} // namespace Solvo::Platform
