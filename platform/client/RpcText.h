#pragma once
// The few texts of backend records that the console lines print.
#include <exception>
#include <string>

#include "platform/rpc/ServiceError.h"

namespace Solvo::Platform {

std::string ServiceErrorText(const VQClient::ServiceError& error);
std::string ErrorCodeName(const VQClient::ServiceError& error);
// The full description of a failure for the console.
std::string FailureDescription(const std::exception& error);

} // namespace Solvo::Platform
