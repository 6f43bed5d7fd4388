#pragma once
// The relay's auth token: a JWT signed with EdDSA by the client's long-lived Ed25519 key. Its issuer is the
// key's did:key ("did:key:z" + base58btc(0xed 0x01 || public key)), which is the client id the relay knows;
// the audience is the relay address exactly as configured; it is valid for one day and made anew for every
// connect.
#include <cstdint>
#include <optional>
#include <string>

#include "sdk/wallet/session/v2/Bytes.h"

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

struct RelayAuthToken {
    static constexpr int64_t VALID_SECONDS = 86400;

    // "did:key:z6Mk..." of an Ed25519 public key; empty for a wrong size.
    static std::string DidKey(const Bytes& ed25519PublicKey);
    // The public key of a did:key; none for anything else.
    static std::optional<Bytes> PublicKeyOfDidKey(const std::string& did);
    // The token; empty for a wrong seed. subject is 64 hex (random per process), audience the relay address.
    static std::string Sign(const Bytes& seed, const std::string& subject, const std::string& audience,
                            int64_t issuedAtSeconds);
};

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
