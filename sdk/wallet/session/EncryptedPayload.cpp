/*
 * Turns an encrypted payload into a JSON object and back, carrying the three texts unchanged, so
 * neither direction checks that they hold hexadecimal digits.
 */
#include "sdk/wallet/session/EncryptedPayload.h"

#include <nlohmann/json.hpp>

namespace VeyraSDK::Scripts::Wallet::Session {

std::string EncryptedPayload::ToJson() const {
    return nlohmann::json{{"data", data}, {"hmac", hmac}, {"iv", iv}}.dump();
}

std::optional<EncryptedPayload> EncryptedPayload::FromJson(std::string_view json, std::string* error) {
    // With exceptions off, malformed text parses to a discarded value, which is no object either
    // and so takes the same refusal as an array or a number.
    const nlohmann::json value = nlohmann::json::parse(json, nullptr, false);
    if (!value.is_object()) {
        *error = "the payload is not a JSON object";
        return std::nullopt;
    }
    EncryptedPayload payload;
    for (auto [name, field] : {std::pair{"data", &payload.data}, {"hmac", &payload.hmac}, {"iv", &payload.iv}}) {
        const auto it = value.find(name);
        if (it == value.end() || !it->is_string()) {
            *error = std::string("the payload has no \"") + name + "\" text";
            return std::nullopt;
        }
        *field = it->get<std::string>();
    }
    return payload;
}

} // namespace VeyraSDK::Scripts::Wallet::Session
