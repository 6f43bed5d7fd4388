/*
 * Gives each reason its text; a number cast to the enum without a matching case yields "Unknown".
 */
#include "sdk/core/ErrorReason.h"

namespace VeyraSDK::Scripts {

const char* ErrorReasonName(ErrorReason reason) {
    switch (reason) {
    case ErrorReason::None:
        return "None";
    case ErrorReason::NoWallet:
        return "NoWallet";
    case ErrorReason::Other:
        return "Other";
    }
    return "Unknown";
}

} // namespace VeyraSDK::Scripts
