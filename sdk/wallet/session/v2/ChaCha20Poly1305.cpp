/*
 * Encrypts and authenticates data, or checks and decrypts it, through OpenSSL's EVP interface.
 * Seal and Open follow the same order: key and nonce, associated data, message, then the tag. Both
 * append to out behind what it already holds and cut it back to its old length when a later step
 * fails, so a caller can write a header first.
 */
#include "sdk/wallet/session/v2/ChaCha20Poly1305.h"

#include <openssl/evp.h>

#include <climits>

#include "sdk/wallet/session/v2/OpenSslHandles.h"

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

// key and nonce are bare pointers, so the caller must supply KEY_BYTES and NONCE_BYTES readable
// bytes. A nonce must not be used twice with the same key.
bool ChaCha20Poly1305::Seal(const uint8_t* key, const uint8_t* nonce, const uint8_t* plain, size_t plainSize,
                            const uint8_t* aad, size_t aadSize, Bytes* out) {
    // EVP takes lengths as int, so a larger size would be cut by the casts below.
    if (plainSize > INT_MAX || aadSize > INT_MAX) return false;
    CipherCtx context(EVP_CIPHER_CTX_new());
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_chacha20_poly1305(), nullptr, key, nonce) != 1) {
        return false;
    }
    int written = 0;
    // A null output pointer tells EVP that this is associated data, covered by the tag but not
    // encrypted.
    if (aadSize > 0 && EVP_EncryptUpdate(context.get(), nullptr, &written, aad, static_cast<int>(aadSize)) != 1) {
        return false;
    }
    const size_t start = out->size();
    out->resize(start + plainSize + TAG_BYTES);
    // Taken after the resize, which may move the buffer. For the same reason plain must not point
    // into out.
    uint8_t* cipher = out->data() + start;
    written = 0;
    if (plainSize > 0 && EVP_EncryptUpdate(context.get(), cipher, &written, plain, static_cast<int>(plainSize)) != 1) {
        out->resize(start);
        return false;
    }
    int last = 0;
    // The tag can be read only after the final step has completed it.
    if (EVP_EncryptFinal_ex(context.get(), cipher + written, &last) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, TAG_BYTES, cipher + plainSize) != 1) {
        out->resize(start);
        return false;
    }
    return true;
}

bool ChaCha20Poly1305::Open(const uint8_t* key, const uint8_t* nonce, const uint8_t* sealed, size_t sealedSize,
                            const uint8_t* aad, size_t aadSize, Bytes* out) {
    // Fewer bytes than a tag would make the subtraction below wrap. Exactly TAG_BYTES is valid and
    // means an empty plaintext.
    if (sealedSize < TAG_BYTES || sealedSize > INT_MAX || aadSize > INT_MAX) return false;
    const size_t cipherSize = sealedSize - TAG_BYTES;
    CipherCtx context(EVP_CIPHER_CTX_new());
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_chacha20_poly1305(), nullptr, key, nonce) != 1) {
        return false;
    }
    int written = 0;
    if (aadSize > 0 && EVP_DecryptUpdate(context.get(), nullptr, &written, aad, static_cast<int>(aadSize)) != 1) {
        return false;
    }
    const size_t start = out->size();
    out->resize(start + cipherSize);
    written = 0;
    if (cipherSize > 0 &&
        EVP_DecryptUpdate(context.get(), out->data() + start, &written, sealed, static_cast<int>(cipherSize)) != 1) {
        out->resize(start);
        return false;
    }
    int last = 0;
    // The expected tag has to be set before the final step, which does the comparison. Until that
    // succeeds, the plaintext already in out is unverified.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_TAG, TAG_BYTES,
                            const_cast<uint8_t*>(sealed + cipherSize)) != 1 ||
        EVP_DecryptFinal_ex(context.get(), out->data() + start + written, &last) != 1) {
        out->resize(start);
        return false;
    }
    return true;
}

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
