/*
 * Derives key bytes of a chosen length by running OpenSSL's HKDF once over the caller's key, salt
 * and info, and gives an empty result on every failure.
 */
#include "sdk/wallet/session/v2/Hkdf.h"

#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

Bytes HkdfSha256(const Bytes& ikm, const Bytes& salt, const Bytes& info, size_t length) {
    // HKDF counts its 32-byte blocks in one byte, so 255 * 32 = 8160 bytes is the most it can
    // give.
    if (length == 0 || length > 255 * 32) return {};
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    if (kdf == nullptr) return {};
    EVP_KDF_CTX* context = EVP_KDF_CTX_new(kdf);
    // The context holds its own reference to the algorithm, so this one can go before the null
    // check.
    EVP_KDF_free(kdf);
    if (context == nullptr) return {};
    // The parameters point into the inputs; OpenSSL copies them in EVP_KDF_derive.
    Bytes zeroSalt(32, 0);
    // The reference must stay valid until the derivation has read params.
    const Bytes& saltUsed = salt.empty() ? zeroSalt : salt;
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<uint8_t*>(ikm.data()), ikm.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<uint8_t*>(saltUsed.data()), saltUsed.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<uint8_t*>(info.data()), info.size()),
        OSSL_PARAM_construct_end(),
    };
    Bytes out(length);
    const bool ok = EVP_KDF_derive(context, out.data(), out.size(), params) == 1;
    EVP_KDF_CTX_free(context);
    if (!ok) return {};
    return out;
}

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
