#include "platform/client/Clock.h"

namespace Solvo::Platform {

int64_t SystemClock::UtcNowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool RealSleeper::SleepFor(Milliseconds duration, std::stop_token stop) {
    if (stop.stop_requested()) return false;
    const auto scaled = std::chrono::duration_cast<std::chrono::steady_clock::duration>(duration * _scale);
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    // Only a stop request ends the wait early; nothing else notifies.
    cv.wait_for(lock, stop, scaled, [] { return false; });
    return !stop.stop_requested();
}

} // namespace Solvo::Platform
