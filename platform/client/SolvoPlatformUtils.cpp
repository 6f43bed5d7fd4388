/*
 * Converts between Unix milliseconds and UTC date-times, and formats dates, times and analytics
 * events as text. The date and time texts use fixed English names and a 24-hour layout, so they do
 * not depend on the machine's locale.
 */
#include "platform/client/SolvoPlatformUtils.h"

#include <cstdio>

namespace Solvo::Platform::Utilities {

UtcDateTime SolvoPlatformUtils::FromMilliseconds(int64_t ms) { return UtcDateTime(std::chrono::milliseconds(ms)); }

int64_t SolvoPlatformUtils::ToUnixTimeMilliseconds(UtcDateTime dateTime) { return dateTime.time_since_epoch().count(); }

std::string SolvoPlatformUtils::ToPrettyString(const VQClient::AnalyticsEvent& event) {
    std::string text = "[AnalyticsEvent] " + event.Name() + " " + event.Replay_id() + ":\n";
    text += "timestamp: " + std::to_string(event.Timestamp()) + "\n";
    text += std::string("offline: ") + (event.IsOffline() ? "True" : "False") + "\n";
    text += "gameSessionId: " + std::to_string(event.GameSessionID()) + "\n";
    // One line per data entry, in the order the event's container yields them; an event without
    // data ends after the gameSessionId line.
    for (const auto& [key, value] : event.Data())
        text += "\"" + key + "\" : \"" + value + "\"\n";
    return text;
}

std::string SolvoPlatformUtils::LongDate(UtcDateTime dateTime) {
    using namespace std::chrono;
    static const char* const DAYS[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char* const MONTHS[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    // floor rounds towards the past, also before 1970: -1 ms falls on Wednesday, 31 December 1969,
    // where truncation would give 1 January 1970.
    const sys_days day = floor<days>(dateTime);
    const year_month_day ymd(day);
    const weekday wd(day);
    char buffer[96];
    // c_encoding counts from Sunday as 0, matching DAYS, while months count from 1 and need the
    // -1: March is 3 and reads MONTHS[2].
    std::snprintf(buffer, sizeof(buffer), "%s, %02u %s %04d", DAYS[wd.c_encoding()], unsigned(ymd.day()),
                  MONTHS[unsigned(ymd.month()) - 1], int(ymd.year()));
    return buffer;
}

std::string SolvoPlatformUtils::LongTime(UtcDateTime dateTime) {
    using namespace std::chrono;
    // Subtracting the floored day keeps the remainder from 0 up to just under 24 hours, so -1 ms
    // gives 23:59:59. Milliseconds are dropped, not rounded.
    const auto sinceMidnight = dateTime - floor<days>(dateTime);
    const hh_mm_ss<milliseconds> hms(duration_cast<milliseconds>(sinceMidnight));
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%02d:%02d:%02d", int(hms.hours().count()), int(hms.minutes().count()),
                  int(hms.seconds().count()));
    return buffer;
}

} // namespace Solvo::Platform::Utilities
