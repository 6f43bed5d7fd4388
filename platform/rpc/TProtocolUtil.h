#pragma once

#include <stop_token>

#include "platform/rpc/TProtocol.h"

namespace Solvo::Platform::Thrift::Protocol::Utilities {

class TProtocolUtil {
public:
    // Consumes one value of the given type without keeping it; every value skipped, primitive or not,
    // takes one nesting level.
    static void SkipAsync(TProtocol& protocol, Entities::TType type, const std::stop_token& token);
};

} // namespace Solvo::Platform::Thrift::Protocol::Utilities
