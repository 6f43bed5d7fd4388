/*
 * Writes bridge messages as JSON text and reads them back, refusing a frame whose topic, type or
 * payload breaks the rules before it can reach the transport's listeners.
 */
#include "sdk/wallet/session/NetworkMessage.h"

#include <nlohmann/json.hpp>

namespace VeyraSDK::Scripts::Wallet::Session {

std::string NetworkMessage::ToJson() const {
    // dump throws on text that is not valid UTF-8, so the topic, type and payload must be valid.
    return nlohmann::json{{"topic", Topic}, {"type", Type}, {"payload", Payload}, {"silent", Silent}}.dump();
}

std::optional<NetworkMessage> NetworkMessage::FromJson(std::string_view json, std::string* error) {
    const nlohmann::json value = nlohmann::json::parse(json, nullptr, false);
    auto refuse = [&](const char* why) {
        *error = why;
        return std::nullopt;
    };
    if (!value.is_object()) {
        return refuse("not a JSON object");
    }
    NetworkMessage message;
    const auto topic = value.find("topic");
    // The reference lets emptiness and length be tested before the text is copied. The length
    // counts bytes, not characters, and exactly MAX_TOPIC_LENGTH still passes.
    if (topic == value.end() || !topic->is_string() || topic->get_ref<const std::string&>().empty() ||
        topic->get_ref<const std::string&>().size() > MAX_TOPIC_LENGTH) {
        return refuse("no topic");
    }
    message.Topic = topic->get<std::string>();
    const auto type = value.find("type");
    if (type == value.end() || !type->is_string()) {
        return refuse("no type");
    }
    message.Type = type->get<std::string>();
    // The comparison is exact, so "Pub" is refused.
    if (message.Type != "pub" && message.Type != "sub" && message.Type != "ack") {
        return refuse("unknown type");
    }
    const auto payload = value.find("payload");
    // A missing or null payload is accepted and leaves Payload at its default.
    if (payload != value.end() && !payload->is_null()) {
        if (!payload->is_string()) {
            return refuse("the payload is not text");
        }
        message.Payload = payload->get<std::string>();
    }
    const auto silent = value.find("silent");
    // Anything but a JSON true reads as false, including 1 and "true"; the type test comes first
    // because get would throw on them.
    message.Silent = silent != value.end() && silent->is_boolean() && silent->get<bool>();
    return message;
}

} // namespace VeyraSDK::Scripts::Wallet::Session
