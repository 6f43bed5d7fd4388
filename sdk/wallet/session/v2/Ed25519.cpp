/*
 * Derives public keys, signs and verifies with Ed25519. Each call checks its sizes, builds an
 * OpenSSL key from the raw bytes and drops it on return, so nothing is kept between calls. Failure
 * shows as none, an empty signature or false.
 */
#include "sdk/wallet/session/v2/Ed25519.h"

#include <openssl/evp.h>

#include "sdk/wallet/session/v2/OpenSslHandles.h"

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

namespace {

const uint8_t* Data(std::string_view text) { return reinterpret_cast<const uint8_t*>(text.data()); }

} // namespace

std::optional<Bytes> Ed25519::PublicKey(const Bytes& seed) {
    if (seed.size() != SEED_BYTES) return std::nullopt;
    // For Ed25519 OpenSSL's raw private key is the seed itself, so it needs no expansion first.
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
    if (!key) return std::nullopt;
    Bytes publicKey(32);
    // Goes in as the buffer's capacity and comes back as the size written, hence the check after
    // the call.
    size_t length = publicKey.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), publicKey.data(), &length) != 1 || length != 32) return std::nullopt;
    return publicKey;
}

Bytes Ed25519::Sign(const Bytes& seed, std::string_view message) {
    if (seed.size() != SEED_BYTES) return {};
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
    MdCtx context(EVP_MD_CTX_new());
    // The digest argument stays null because Ed25519 does its own hashing and OpenSSL accepts no
    // other here.
    if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return {};
    Bytes signature(SIGNATURE_BYTES);
    size_t length = signature.size();
    // Ed25519 takes the whole message in one call; OpenSSL offers no piecewise update for it.
    if (EVP_DigestSign(context.get(), signature.data(), &length, Data(message), message.size()) != 1 ||
        length != SIGNATURE_BYTES) {
        return {};
    }
    return signature;
}

bool Ed25519::Verify(const Bytes& publicKey, std::string_view message, const Bytes& signature) {
    if (publicKey.size() != 32 || signature.size() != SIGNATURE_BYTES) return false;
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()));
    MdCtx context(EVP_MD_CTX_new());
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    // The result may be 1, 0 or negative on an error, so it must be compared with 1; a plain truth
    // test would accept errors.
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(), Data(message), message.size()) == 1;
}

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
