#pragma once
// SHA-256, and the topic rule: a topic is the hex of SHA-256 over the raw 32 bytes of its key.
#include <string>
#include <string_view>

#include "sdk/wallet/session/v2/Bytes.h"

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

Bytes Sha256(const uint8_t* data, size_t size);
inline Bytes Sha256(const Bytes& data) { return Sha256(data.data(), data.size()); }
inline Bytes Sha256(std::string_view text) {
    return Sha256(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
// hex(SHA-256(key)): the pairing topic of a pairing key, the session topic of a session key.
std::string TopicOf(const Bytes& key);

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
