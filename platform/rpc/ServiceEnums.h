#pragma once

#include <cstdint>
#include <string>

namespace Solvo::Platform::VQClient {

// The service's enumerations, all sent as I32.
enum class OS : int32_t {
    Android = 1,
    iOS = 2,
};

enum class ContractType : int32_t {
    ZEL = 1,
    KRN = 2,
};

enum class ErrorCode : int32_t {
    UnknownError = 1,
    InvalidSession = 2,
    InvalidCredentials = 3,
    InvalidSDKAPIKey = 4,
};

// The value's name, or its number when it has none.
std::string ToString(OS value);
std::string ToString(ContractType value);
std::string ToString(ErrorCode value);

} // namespace Solvo::Platform::VQClient
