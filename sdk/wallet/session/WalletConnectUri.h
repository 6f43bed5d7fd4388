#pragma once
// The connection URI of a session: "wc:" topic "@" version "?bridge=" bridge "&key=" hex key, each value
// URL-encoded. It carries the session key: it goes to the URL opener and nowhere else, never a log line.
#include <string>
#include <string_view>

namespace VeyraSDK::Scripts::Wallet::Session {

struct WalletConnectUri {
    static constexpr const char* PROTOCOL_VERSION = "1";

    static std::string Build(std::string_view handshakeTopic, std::string_view bridgeUrl, std::string_view keyHex);
    // Percent-encodes everything but the unreserved characters of RFC 3986.
    static std::string UrlEncode(std::string_view text);
};

} // namespace VeyraSDK::Scripts::Wallet::Session
