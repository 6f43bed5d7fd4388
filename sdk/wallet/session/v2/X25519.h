#pragma once
// X25519 key agreement (RFC 7748) on OpenSSL: the session's key pairs and the symmetric key two of them
// agree on, HKDF-SHA256 over the shared secret with no salt and no info.
#include <optional>

#include "sdk/wallet/session/v2/Bytes.h"

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

struct X25519KeyPair {
    static constexpr size_t KEY_BYTES = 32;
    Bytes privateKey;
    Bytes publicKey;

    // A fresh pair; none when the random generator fails.
    static std::optional<X25519KeyPair> Generate();
    // The pair of a 32-byte private key (clamped inside the scalar multiplication).
    static std::optional<X25519KeyPair> FromPrivate(const Bytes& privateKey);
};

// X25519(selfPrivate, peerPublic); none for keys of the wrong size or a peer key of small order (the
// all-zero secret).
std::optional<Bytes> X25519SharedSecret(const Bytes& selfPrivate, const Bytes& peerPublic);
// HKDF-SHA256(X25519(selfPrivate, peerPublic)): the symmetric key of a session or a type-1 envelope.
std::optional<Bytes> DeriveSymKey(const Bytes& selfPrivate, const Bytes& peerPublic);

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
