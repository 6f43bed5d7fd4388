#include "engine/services/ServiceLog.h"

#include <cstdio>

namespace engine {

void ServiceLog::Write(ServiceLogLevel level, const std::string& text) const {
    if (_sink) {
        _sink(level, text);
        return;
    }
    // Without a sink only the lines that need attention reach stderr.
    if (level == ServiceLogLevel::Info) {
        return;
    }
    const char* kind = level == ServiceLogLevel::Warning ? "warning: "
                       : level == ServiceLogLevel::Error ? "error: "
                                                         : "";
    std::fprintf(stderr, "%s%s\n", kind, text.c_str());
}

} // namespace engine
