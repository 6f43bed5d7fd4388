/*
 * Gives the service's enumeration values their names for text output.
 */
#include "platform/rpc/ServiceEnums.h"

namespace Solvo::Platform::VQClient {

std::string ToString(OS value) {
    switch (value) {
    case OS::Android:
        return "Android";
    case OS::iOS:
        return "iOS";
    }
    // Values cast from a wire integer may match no case, so 7 comes out as "7". With no default
    // label, compilers can warn when a new enumerator lacks its case.
    return std::to_string(static_cast<int32_t>(value));
}

std::string ToString(ContractType value) {
    switch (value) {
    case ContractType::ZEL:
        return "ZEL";
    case ContractType::KRN:
        return "KRN";
    }
    return std::to_string(static_cast<int32_t>(value));
}

std::string ToString(ErrorCode value) {
    switch (value) {
    case ErrorCode::UnknownError:
        return "UnknownError";
    case ErrorCode::InvalidSession:
        return "InvalidSession";
    case ErrorCode::InvalidCredentials:
        return "InvalidCredentials";
    case ErrorCode::InvalidSDKAPIKey:
        return "InvalidSDKAPIKey";
    }
    return std::to_string(static_cast<int32_t>(value));
}

} // namespace Solvo::Platform::VQClient
