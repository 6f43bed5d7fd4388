#pragma once
// Base64 (RFC 4648): the standard alphabet with padding, the form envelopes travel in, and the URL alphabet
// without padding, the form of the relay token's parts.
#include <optional>
#include <string>
#include <string_view>

#include "sdk/wallet/session/v2/Bytes.h"

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

std::string Base64Encode(const uint8_t* data, size_t size);
inline std::string Base64Encode(const Bytes& bytes) { return Base64Encode(bytes.data(), bytes.size()); }
// Strict: standard alphabet, length a multiple of four, padding only at the end; none otherwise.
std::optional<Bytes> Base64Decode(std::string_view text);
std::string Base64UrlEncode(const uint8_t* data, size_t size);
inline std::string Base64UrlEncode(std::string_view text) {
    return Base64UrlEncode(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
