#pragma once

#include <stdexcept>

namespace Solvo::Platform::Thrift {

// The cancellation error: an operation found its stop token already signalled. Deliberately not a
// TException, so callers can tell "we stopped" from "the call failed".
class OperationCanceledException : public std::runtime_error {
public:
    OperationCanceledException() : std::runtime_error("The operation was canceled.") {}
};

} // namespace Solvo::Platform::Thrift
