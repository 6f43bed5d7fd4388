/*
 * Turns backend errors and other exceptions into text for the console lines.
 */
#include "platform/client/RpcText.h"

#include "platform/rpc/ServiceEnums.h"
#include "platform/rpc/TException.h"

namespace Solvo::Platform {

std::string ServiceErrorText(const VQClient::ServiceError& error) { return error.ToString(); }

std::string ErrorCodeName(const VQClient::ServiceError& error) { return VQClient::ToString(error.Code()); }

std::string FailureDescription(const std::exception& error) {
    // A Thrift exception gives its fuller ToString text; any other type falls back to what().
    if (const auto* thrift = dynamic_cast<const Thrift::TException*>(&error)) return thrift->ToString();
    return error.what();
}

} // namespace Solvo::Platform
