/*
 * Checks the form only: "0x" plus 40 hex digits in either case, 42 characters; the size test first
 * keeps the indexing in range.
 */
#include "sdk/core/WalletAccount.h"

namespace VeyraSDK::Scripts {

bool WalletAccount::IsAddress(std::string_view account) {
    if (account.size() != 42 || account[0] != '0' || account[1] != 'x') return false;
    for (const char c : account.substr(2)) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

} // namespace VeyraSDK::Scripts
