#pragma once
// A wallet's account comes from the wallet, so from outside; it then goes into the preferences, the analytics,
// the gateway calls and the output. Only an address in its one form is taken: "0x" and 40 hexadecimal digits.
#include <string_view>

namespace VeyraSDK::Scripts {

struct WalletAccount {
    static constexpr const char* NOT_AN_ADDRESS = "the wallet's account is not an address (0x and 40 hex digits)";
    static constexpr const char* NO_ACCOUNT = "the wallet approved without an account";

    static bool IsAddress(std::string_view account);
};

} // namespace VeyraSDK::Scripts
