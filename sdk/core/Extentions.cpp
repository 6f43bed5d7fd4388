/*
 * Polls a condition before running an action, turns millisecond timestamps into text, and reduces
 * unusable number text to "0".
 */
#include "sdk/core/Extentions.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/core/Component.h"

namespace VeyraSDK::Scripts {

namespace {

// The callables are taken by value because the coroutine outlives StartTimeOut; references to its
// arguments would dangle after the first wait.
engine::Routine PollWithTimeOut(int maxAttemptCount, int delayMs, std::function<bool()> condition,
                                std::function<void()> action) {
    int attempts = 0;
    // With 3 attempts and 500 ms, an unmet condition is checked at about 0, 500, 1000 and 1500 ms.
    // A null condition counts as unmet, so all waits pass.
    while (!(condition && condition()) && attempts < maxAttemptCount) {
        co_await engine::WaitForSecondsRealtime{float(delayMs) / 1000.0f};
        ++attempts;
    }
    if (action) action();
}

} // namespace

engine::RoutineHandle Extentions::StartTimeOut(engine::Component& host, int maxAttemptCount,
                                               int delayBetweenEachAttempt, std::function<bool()> condition,
                                               std::function<void()> action) {
    return host.StartRoutine(
        PollWithTimeOut(maxAttemptCount, delayBetweenEachAttempt, std::move(condition), std::move(action)));
}

UtcDateTime Extentions::ToDateTime(int64_t timestamp) { return UtcDateTime(std::chrono::milliseconds(timestamp)); }

std::string Extentions::FormatDateTime(UtcDateTime dateTime) {
    using namespace std::chrono;
    // floor rounds down even before 1970, keeping the time of day non-negative: -1 ms gives
    // 1969-12-31 23:59:59.
    const sys_days day = floor<days>(dateTime);
    const year_month_day ymd(day);
    const hh_mm_ss<milliseconds> hms(dateTime - day);
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%04d-%02u-%02u %02d:%02d:%02d", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), int(hms.hours().count()), int(hms.minutes().count()),
                  int(hms.seconds().count()));
    return buffer;
}

std::string Extentions::ZeroIfEmptyOrNull(const std::optional<std::string>& value) {
    if (!value || value->empty()) return "0";
    // Surrounding blanks are allowed, as number parsing usually allows them; nothing else.
    size_t begin = value->find_first_not_of(" \t");
    size_t end = value->find_last_not_of(" \t");
    // Blanks only: both searches found nothing, so no pointers may be formed from them.
    if (begin == std::string::npos) return "0";
    const char* first = value->data() + begin;
    const char* last = value->data() + end + 1;
    // from_chars accepts a leading minus but no plus.
    if (*first == '+') ++first;
    double number = 0.0;
    const auto [ptr, ec] = std::from_chars(first, last, number);
    // Stopping short of the end means trailing text, as in "12abc".
    if (ec != std::errc() || ptr != last) return "0";
    // from_chars also reads "nan" and "inf": only a finite decimal is a balance.
    if (!std::isfinite(number) || number <= 0.0) return "0";
    // The original text goes back, so " +5 " keeps its blanks and plus.
    return *value;
}

} // namespace VeyraSDK::Scripts
