#pragma once
#include <string_view>

namespace Solvo::Platform::RequestHandlers {

// Shared by the whole SDK: subscribers of the client's events test it.
enum class RequestStatus : int {
    ReadyToSend = 0,
    WaitingForAnswer = 1,
    SuccessCompleted = 2,
    FailedTimeOut = 3,
    FailedInvalidData = 4,
    FailedUnknown = 5,
    FailedSessionExpired = 6,
};

std::string_view ToString(RequestStatus status);

} // namespace Solvo::Platform::RequestHandlers
