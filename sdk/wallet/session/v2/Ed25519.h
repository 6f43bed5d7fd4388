#pragma once
// Ed25519 (RFC 8032) on OpenSSL: the relay client's identity key, kept as its 32-byte seed.
#include <optional>
#include <string_view>

#include "sdk/wallet/session/v2/Bytes.h"

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

struct Ed25519 {
    static constexpr size_t SEED_BYTES = 32;
    static constexpr size_t SIGNATURE_BYTES = 64;

    // The public key of a seed; none for a wrong size.
    static std::optional<Bytes> PublicKey(const Bytes& seed);
    // The signature of the message; empty for a wrong seed size.
    static Bytes Sign(const Bytes& seed, std::string_view message);
    static bool Verify(const Bytes& publicKey, std::string_view message, const Bytes& signature);
};

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
