#pragma once
// One bridge message: one JSON object per web-socket text frame, both directions.
#include <optional>
#include <string>
#include <string_view>

namespace VeyraSDK::Scripts::Wallet::Session {

struct NetworkMessage {
    static constexpr size_t MAX_TOPIC_LENGTH = 256;

    std::string Topic;   // the client or handshake id the message is for
    std::string Type;    // "pub", "sub" or "ack"
    std::string Payload; // for "pub", the JSON text of an EncryptedPayload; empty otherwise
    bool Silent = false;

    std::string ToJson() const;
    // None, with the reason, for text that is not a bridge message: not a JSON object, no topic text (or one
    // too long), a type other than the three, a payload that is not text.
    static std::optional<NetworkMessage> FromJson(std::string_view json, std::string* error);
};

} // namespace VeyraSDK::Scripts::Wallet::Session
