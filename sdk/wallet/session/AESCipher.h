#pragma once
// The session payload cipher: AES-256-CBC with PKCS7 padding and a fresh random IV, authenticated by
// HMAC-SHA256 over the ciphertext followed by the IV. The one 32-byte session key serves both. Texts are
// UTF-8. The tag is checked in constant time before anything is decrypted.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/wallet/session/EncryptedPayload.h"

namespace VeyraSDK::Scripts::Wallet::Session {

class AESCipher {
public:
    static constexpr size_t KEY_BYTES = 32;
    static constexpr size_t IV_BYTES = 16;
    static constexpr const char* HMAC_MISMATCH = "HMAC Provided does not match expected";

    // None, with the reason, for a key that is not 32 bytes or a failure of the crypto library.
    static std::optional<EncryptedPayload> EncryptWithKey(const std::vector<uint8_t>& key, std::string_view message,
                                                          std::string* error);
    // None, with the reason: bad hex, a wrong IV or tag length, a tag that does not match (HMAC_MISMATCH),
    // or a ciphertext that does not decrypt.
    static std::optional<std::string> DecryptWithKey(const std::vector<uint8_t>& key, const EncryptedPayload& payload,
                                                     std::string* error);

    // The same with a given IV: for known vectors only; real payloads always take a fresh random IV.
    static std::optional<EncryptedPayload> EncryptWithKeyAndIv(const std::vector<uint8_t>& key,
                                                               const std::vector<uint8_t>& iv, std::string_view message,
                                                               std::string* error);
};

} // namespace VeyraSDK::Scripts::Wallet::Session
