#pragma once
// Base58btc (the Bitcoin alphabet), the multibase form of did:key identifiers.
#include <optional>
#include <string>
#include <string_view>

#include "sdk/wallet/session/v2/Bytes.h"

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

std::string Base58Encode(const Bytes& bytes);
// None for a character outside the alphabet.
std::optional<Bytes> Base58Decode(std::string_view text);

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
