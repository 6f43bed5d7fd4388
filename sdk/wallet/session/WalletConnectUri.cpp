/*
 * Joins fixed separators with percent-encoded values. Build sends each value through UrlEncode, so
 * a "?", "&" or "@" inside a value cannot be read as part of the URI's own structure.
 */
#include "sdk/wallet/session/WalletConnectUri.h"

namespace VeyraSDK::Scripts::Wallet::Session {

std::string WalletConnectUri::UrlEncode(std::string_view text) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Without the unsigned step a byte above 0x7f could be negative and index outside DIGITS.
        // The byte 0xC3 gives "%C3".
        const auto u = static_cast<unsigned char>(c);
        const bool unreserved = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                                u == '-' || u == '_' || u == '.' || u == '~';
        if (unreserved) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(DIGITS[u >> 4]);
            out.push_back(DIGITS[u & 0x0f]);
        }
    }
    return out;
}

std::string WalletConnectUri::Build(std::string_view handshakeTopic, std::string_view bridgeUrl,
                                    std::string_view keyHex) {
    return "wc:" + UrlEncode(handshakeTopic) + "@" + UrlEncode(PROTOCOL_VERSION) + "?bridge=" + UrlEncode(bridgeUrl) +
           "&key=" + UrlEncode(keyHex);
}

} // namespace VeyraSDK::Scripts::Wallet::Session
