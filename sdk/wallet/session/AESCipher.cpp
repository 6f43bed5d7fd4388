/*
 * Turns a message into hexadecimal ciphertext, tag and IV, and turns such a payload back into the
 * message. EncryptWithKey draws the IV and leaves the rest to EncryptWithKeyAndIv, which encrypts
 * first and then tags the ciphertext. DecryptWithKey recomputes that tag from the decoded bytes
 * and reaches the cipher only when both tags agree. Failures come back as an empty optional with a
 * reason, and no state is kept between calls.
 */
#include "sdk/wallet/session/AESCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <memory>

#include "sdk/wallet/session/Hex.h"

namespace VeyraSDK::Scripts::Wallet::Session {

namespace {

// Frees the context on every return path, including the early failures; OpenSSL also wipes the key
// material it holds while freeing it.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// The length of a SHA-256 digest; in the payload it becomes 64 hexadecimal characters.
constexpr size_t TAG_BYTES = 32;

// The caller may pass null for the reason. The text is written only on failure, so success must be
// judged by the optional and not by an unchanged string.
template <class T> std::optional<T> Fail(std::string* error, const char* why) {
    if (error != nullptr) {
        *error = why;
    }
    return std::nullopt;
}

struct MacFree {
    void operator()(EVP_MAC* mac) const { EVP_MAC_free(mac); }
};

struct MacContextFree {
    void operator()(EVP_MAC_CTX* context) const { EVP_MAC_CTX_free(context); }
};

// HMAC-SHA256(key, data || iv).
bool Tag(const std::vector<uint8_t>& key, const uint8_t* data, size_t dataSize, const uint8_t* iv, uint8_t* out) {
    // Fetched per tag: OpenSSL keeps fetched methods in its own store, so this is a look-up, not a load.
    const std::unique_ptr<EVP_MAC, MacFree> hmac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    if (hmac == nullptr) {
        return false;
    }
    std::unique_ptr<EVP_MAC_CTX, MacContextFree> context(EVP_MAC_CTX_new(hmac.get()));
    // The parameter constructor takes a non-const pointer, hence a local array, which has to live
    // until EVP_MAC_init has read it. The size 0 below makes OpenSSL measure the string itself.
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", digest, 0), OSSL_PARAM_construct_end()};
    size_t length = 0;
    // The two updates are hashed as one run of bytes, so their order is part of the format:
    // swapping them would make existing payloads fail the tag check. The IV comes without a
    // length, so callers must ensure it has IV_BYTES bytes.
    return context && EVP_MAC_init(context.get(), key.data(), key.size(), params) == 1 &&
           EVP_MAC_update(context.get(), data, dataSize) == 1 &&
           EVP_MAC_update(context.get(), iv, AESCipher::IV_BYTES) == 1 &&
           EVP_MAC_final(context.get(), out, &length, TAG_BYTES) == 1 && length == TAG_BYTES;
}

} // namespace

std::optional<EncryptedPayload> AESCipher::EncryptWithKey(const std::vector<uint8_t>& key, std::string_view message,
                                                          std::string* error) {
    std::vector<uint8_t> iv(IV_BYTES);
    // Without this check a failed draw would go on with the zeros the vector was filled with,
    // giving a predictable IV.
    if (RAND_bytes(iv.data(), static_cast<int>(iv.size())) != 1) {
        return Fail<EncryptedPayload>(error, "no random bytes for the IV");
    }
    return EncryptWithKeyAndIv(key, iv, message, error);
}

std::optional<EncryptedPayload> AESCipher::EncryptWithKeyAndIv(const std::vector<uint8_t>& key,
                                                               const std::vector<uint8_t>& iv, std::string_view message,
                                                               std::string* error) {
    if (key.size() != KEY_BYTES) {
        return Fail<EncryptedPayload>(error, "the session key must be 32 bytes");
    }
    if (iv.size() != IV_BYTES) {
        return Fail<EncryptedPayload>(error, "the IV must be 16 bytes");
    }
    CipherContext context(EVP_CIPHER_CTX_new());
    // Padding adds 1 to 16 bytes, so one extra block is always enough: 5 bytes encrypt to 16 in a
    // buffer of 21, and 16 bytes encrypt to 32 in a buffer of 32.
    std::vector<uint8_t> data(message.size() + IV_BYTES);
    int written = 0;
    int last = 0;
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1 ||
        EVP_EncryptUpdate(context.get(), data.data(), &written, reinterpret_cast<const uint8_t*>(message.data()),
                          static_cast<int>(message.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), data.data() + written, &last) != 1) {
        return Fail<EncryptedPayload>(error, "encryption failed");
    }
    // Cut to the real length before tagging, so that the tag covers the ciphertext alone and not
    // the unused end of the buffer. For a 20-byte message, 16 bytes come from the update and 16
    // from the final step, 32 in all.
    data.resize(static_cast<size_t>(written + last));
    uint8_t tag[TAG_BYTES];
    if (!Tag(key, data.data(), data.size(), iv.data(), tag)) {
        return Fail<EncryptedPayload>(error, "the tag cannot be computed");
    }
    EncryptedPayload payload;
    payload.data = Hex::ToHex(data);
    payload.hmac = Hex::ToHex(tag, TAG_BYTES);
    payload.iv = Hex::ToHex(iv);
    return payload;
}

std::optional<std::string> AESCipher::DecryptWithKey(const std::vector<uint8_t>& key, const EncryptedPayload& payload,
                                                     std::string* error) {
    if (key.size() != KEY_BYTES) {
        return Fail<std::string>(error, "the session key must be 32 bytes");
    }
    const std::optional<std::vector<uint8_t>> data = Hex::FromHex(payload.data);
    const std::optional<std::vector<uint8_t>> iv = Hex::FromHex(payload.iv);
    const std::optional<std::vector<uint8_t>> tag = Hex::FromHex(payload.hmac);
    if (!data || !iv || !tag) {
        return Fail<std::string>(error, "the payload is not hexadecimal");
    }
    // Must come before Tag, which reads 16 bytes from the IV pointer without knowing its size.
    if (iv->size() != IV_BYTES) {
        return Fail<std::string>(error, "the IV must be 16 bytes");
    }
    uint8_t expected[TAG_BYTES];
    if (!Tag(key, data->data(), data->size(), iv->data(), expected)) {
        return Fail<std::string>(error, "the tag cannot be computed");
    }
    // The length is compared first because the memory comparison reads 32 bytes from the decoded
    // tag.
    if (tag->size() != TAG_BYTES || CRYPTO_memcmp(expected, tag->data(), TAG_BYTES) != 0) {
        return Fail<std::string>(error, HMAC_MISMATCH);
    }
    // Padded ciphertext has at least one block, so 0 or 20 bytes cannot be valid even under a
    // matching tag.
    if (data->empty() || data->size() % IV_BYTES != 0) {
        return Fail<std::string>(error, "the ciphertext is not whole AES blocks");
    }
    CipherContext context(EVP_CIPHER_CTX_new());
    // OpenSSL may need room for one block more than the input while decrypting; the surplus is cut
    // off below.
    std::string plain(data->size() + IV_BYTES, '\0');
    int written = 0;
    int last = 0;
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv->data()) != 1 ||
        EVP_DecryptUpdate(context.get(), reinterpret_cast<uint8_t*>(plain.data()), &written, data->data(),
                          static_cast<int>(data->size())) != 1 ||
        EVP_DecryptFinal_ex(context.get(), reinterpret_cast<uint8_t*>(plain.data()) + written, &last) != 1) {
        return Fail<std::string>(error, "the ciphertext does not decrypt");
    }
    // Drops the padding and the spare room: for the 32 ciphertext bytes of a 20-byte message, the
    // update gives 16, the final step gives 4, and 20 remain.
    plain.resize(static_cast<size_t>(written + last));
    return plain;
}

} // namespace VeyraSDK::Scripts::Wallet::Session
