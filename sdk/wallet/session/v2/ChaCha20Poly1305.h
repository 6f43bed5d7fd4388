#pragma once
// ChaCha20-Poly1305 IETF (RFC 8439) on OpenSSL: a 32-byte key, a 12-byte nonce, the 16-byte tag appended to
// the ciphertext.
#include <optional>

#include "sdk/wallet/session/v2/Bytes.h"

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

struct ChaCha20Poly1305 {
    static constexpr size_t KEY_BYTES = 32;
    static constexpr size_t NONCE_BYTES = 12;
    static constexpr size_t TAG_BYTES = 16;

    // Appends ciphertext||tag to out; false for a wrong key or nonce size or a library failure.
    static bool Seal(const uint8_t* key, const uint8_t* nonce, const uint8_t* plain, size_t plainSize,
                     const uint8_t* aad, size_t aadSize, Bytes* out);
    // The plaintext of ciphertext||tag, appended to out; false when the tag does not match (out unchanged).
    static bool Open(const uint8_t* key, const uint8_t* nonce, const uint8_t* sealed, size_t sealedSize,
                     const uint8_t* aad, size_t aadSize, Bytes* out);
};

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
