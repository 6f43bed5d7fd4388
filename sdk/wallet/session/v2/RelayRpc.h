#pragma once
// The relay's JSON-RPC 2.0 on the web socket: the requests the client sends (subscribe, batch subscribe,
// publish, unsubscribe), the acknowledgement of a delivery, and the reading of what the relay sends: a
// result or an error for one of ours, a delivery ("..._subscription") to acknowledge, or another request.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

struct RelayRpc {
    // A frame longer than this is dropped unread.
    static constexpr size_t MAX_FRAME_BYTES = 256 * 1024;

    static std::string Subscribe(int64_t id, const std::string& topic);
    static std::string BatchSubscribe(int64_t id, const std::vector<std::string>& topics);
    static std::string Unsubscribe(int64_t id, const std::string& topic, const std::string& subscriptionId);
    static std::string Publish(int64_t id, const std::string& topic, const std::string& message, int64_t ttlSeconds,
                               int tag, bool prompt);
    // {"id": <the delivery's id, as sent>, "jsonrpc": "2.0", "result": true}
    static std::string Acknowledge(const nlohmann::json& deliveryId);
    // The answer to a relay request we do not serve (-32601).
    static std::string MethodNotFound(const nlohmann::json& requestId);

    struct Delivery {
        std::string subscriptionId;
        std::string topic;
        std::string message;
        int64_t publishedAtMs = 0;
        int64_t tag = 0;
    };
    struct Frame {
        enum class Kind { Result, Error, Delivery, Request } kind = Kind::Result;
        nlohmann::json id;               // as sent: a number or a digit string
        std::optional<int64_t> numberId; // ours are integers
        nlohmann::json result;
        int64_t errorCode = 0;
        std::string errorMessage;
        std::string method; // Request and Delivery
        Delivery delivery;
    };
    // None, with the reason (topics and messages are not in it), for a frame over the bound, text that is
    // not a JSON-RPC 2.0 object, or a delivery without a 64-hex topic and a message text.
    static std::optional<Frame> Read(std::string_view text, std::string* error);
};

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
