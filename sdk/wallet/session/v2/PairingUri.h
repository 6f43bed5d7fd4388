#pragma once
// The pairing URI the wallet opens or scans:
//   wc:<pairing topic>@2?expiryTimestamp=<s>&relay-protocol=irn&symKey=<64 hex>
// keys sorted; the topic is TopicOf(symKey). It carries the pairing key: never logged.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/wallet/session/v2/Bytes.h"

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

struct PairingUri {
    std::string topic;
    Bytes symKey;
    std::string relayProtocol = "irn";
    int64_t expiryTimestamp = 0; // Unix seconds; 0 when absent

    std::string ToString() const;
    // None, with the reason (no key material in it), unless the text is a version-2 URI with a 64-hex topic,
    // a 32-byte symKey and a relay protocol.
    static std::optional<PairingUri> Parse(std::string_view uri, std::string* error);
};

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
