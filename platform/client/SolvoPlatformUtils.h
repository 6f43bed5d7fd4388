#pragma once
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/rpc/AnalyticsEvent.h"

namespace Solvo::Platform::Utilities {

using UtcDateTime = std::chrono::sys_time<std::chrono::milliseconds>;

struct SolvoPlatformUtils {
    static UtcDateTime FromMilliseconds(int64_t ms);
    static int64_t ToUnixTimeMilliseconds(UtcDateTime dateTime);
    // The multi-line text of an analytics event for the console.
    static std::string ToPrettyString(const VQClient::AnalyticsEvent& event);
    // "Wednesday, 23 December 2026" and "01:46:09", as the console prints the server time.
    static std::string LongDate(UtcDateTime dateTime);
    static std::string LongTime(UtcDateTime dateTime);
};

} // namespace Solvo::Platform::Utilities

namespace Solvo::Platform {
using Utilities::SolvoPlatformUtils;
}
