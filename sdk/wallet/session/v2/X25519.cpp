/*
 * Wraps OpenSSL's raw-key calls for X25519 so that failures reach the caller as nullopt. Generate
 * draws random bytes and passes them to FromPrivate, which computes the public half; DeriveSymKey
 * runs X25519SharedSecret and hashes what it returns. The functions share no state, so they can be
 * called in any order.
 */
#include "sdk/wallet/session/v2/X25519.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "sdk/wallet/session/v2/Hkdf.h"
#include "sdk/wallet/session/v2/OpenSslHandles.h"

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

std::optional<X25519KeyPair> X25519KeyPair::Generate() {
    Bytes privateKey = RandomBytes(KEY_BYTES);
    if (privateKey.empty()) return std::nullopt;
    return FromPrivate(privateKey);
}

std::optional<X25519KeyPair> X25519KeyPair::FromPrivate(const Bytes& privateKey) {
    if (privateKey.size() != KEY_BYTES) return std::nullopt;
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, privateKey.data(), privateKey.size()));
    if (!key) return std::nullopt;
    X25519KeyPair pair;
    pair.privateKey = privateKey;
    pair.publicKey.resize(KEY_BYTES);
    // Goes in as the buffer's capacity and comes back as the bytes written, which is why it is
    // compared again after the call.
    size_t length = KEY_BYTES;
    if (EVP_PKEY_get_raw_public_key(key.get(), pair.publicKey.data(), &length) != 1 || length != KEY_BYTES) {
        return std::nullopt;
    }
    return pair;
}

std::optional<Bytes> X25519SharedSecret(const Bytes& selfPrivate, const Bytes& peerPublic) {
    if (selfPrivate.size() != X25519KeyPair::KEY_BYTES || peerPublic.size() != X25519KeyPair::KEY_BYTES) {
        return std::nullopt;
    }
    Pkey self(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, selfPrivate.data(), selfPrivate.size()));
    Pkey peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peerPublic.data(), peerPublic.size()));
    if (!self || !peer) return std::nullopt;
    PkeyCtx context(EVP_PKEY_CTX_new(self.get(), nullptr));
    // The order is fixed by OpenSSL: init, then the peer, then derive.
    if (!context || EVP_PKEY_derive_init(context.get()) != 1 ||
        EVP_PKEY_derive_set_peer(context.get(), peer.get()) != 1) {
        return std::nullopt;
    }
    Bytes secret(X25519KeyPair::KEY_BYTES);
    size_t length = secret.size();
    // OpenSSL refuses the all-zero result of a small-order peer key here.
    if (EVP_PKEY_derive(context.get(), secret.data(), &length) != 1 || length != secret.size()) return std::nullopt;
    return secret;
}

std::optional<Bytes> DeriveSymKey(const Bytes& selfPrivate, const Bytes& peerPublic) {
    std::optional<Bytes> shared = X25519SharedSecret(selfPrivate, peerPublic);
    if (!shared) return std::nullopt;
    Bytes key = HkdfSha256(*shared, {}, {}, 32);
    // Wiped before the empty check, so the failing path clears the raw secret too. OPENSSL_cleanse
    // is used because a compiler may drop a plain memset on a buffer that is about to be freed.
    OPENSSL_cleanse(shared->data(), shared->size());
    if (key.empty()) return std::nullopt;
    return key;
}

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
