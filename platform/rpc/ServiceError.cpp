/*
 * Builds the exception text on demand, with a fixed literal when that throws.
 */
#include "platform/rpc/ServiceError.h"

namespace Solvo::Platform::VQClient {

const char* ServiceError::what() const noexcept {
    try {
        _what = ToString();
    } catch (...) {
        return "ServiceError";
    }
    return _what.c_str();
}

} // namespace Solvo::Platform::VQClient
