#pragma once
// The encrypted payload a bridge message carries: the IV, the HMAC-SHA256 tag and the AES ciphertext,
// each as hexadecimal text.
#include <optional>
#include <string>
#include <string_view>

namespace VeyraSDK::Scripts::Wallet::Session {

struct EncryptedPayload {
    std::string data;
    std::string hmac;
    std::string iv;

    // {"data", "hmac", "iv"}.
    std::string ToJson() const;
    // None, with the reason, for text that is not an object with the three texts.
    static std::optional<EncryptedPayload> FromJson(std::string_view json, std::string* error);
};

} // namespace VeyraSDK::Scripts::Wallet::Session
