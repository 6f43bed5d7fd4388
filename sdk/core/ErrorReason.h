#pragma once
#include <cstdint>

namespace VeyraSDK::Scripts {

// What the orchestrator's Error event reports.
enum class ErrorReason : int32_t {
    None = 0,
    NoWallet = 1, // no supported wallet app is installed
    Other = 2,    // any other SDK failure (the NFT data controller's)
};

const char* ErrorReasonName(ErrorReason reason);

} // namespace VeyraSDK::Scripts
