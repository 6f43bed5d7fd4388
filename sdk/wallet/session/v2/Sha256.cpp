/*
 * Hashes through OpenSSL's one-shot digest and names a topic by hashing its key; a failed digest
 * yields empty bytes, not a partial hash.
 */
#include "sdk/wallet/session/v2/Sha256.h"

#include <openssl/evp.h>

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

Bytes Sha256(const uint8_t* data, size_t size) {
    Bytes digest(32);
    unsigned int length = 0;
    if (EVP_Digest(data, size, digest.data(), &length, EVP_sha256(), nullptr) != 1 || length != 32) return {};
    return digest;
}

std::string TopicOf(const Bytes& key) { return ToHex(Sha256(key)); }

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
