/*
 * Turns relay calls into JSON-RPC 2.0 text and incoming text into a typed frame. The builders for
 * outgoing calls share one helper, while the two replies echo the id of the frame they answer.
 * Reading checks the size, the JSON and the common fields first, then picks the kind by which
 * member is present: method, result or error. A malformed frame yields no value and a reason for
 * the caller to log, without quoting its content.
 */
#include "sdk/wallet/session/v2/RelayRpc.h"

#include "sdk/wallet/session/v2/Bytes.h"

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

namespace {

// The one place where an outgoing call gets its envelope; params is taken by value so that it can
// be moved into the object.
std::string Request(int64_t id, const char* method, nlohmann::json params) {
    return nlohmann::json{{"id", id}, {"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}.dump();
}

bool EndsWith(const std::string& text, std::string_view end) {
    // The size test must come first: for a text shorter than the ending the subtraction would wrap
    // round.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

std::string RelayRpc::Subscribe(int64_t id, const std::string& topic) {
    return Request(id, "irn_subscribe", {{"topic", topic}});
}

// The order of topics matters to the caller, which matches the returned ids to them by position.
std::string RelayRpc::BatchSubscribe(int64_t id, const std::vector<std::string>& topics) {
    return Request(id, "irn_batchSubscribe", {{"topics", topics}});
}

std::string RelayRpc::Unsubscribe(int64_t id, const std::string& topic, const std::string& subscriptionId) {
    return Request(id, "irn_unsubscribe", {{"topic", topic}, {"id", subscriptionId}});
}

std::string RelayRpc::Publish(int64_t id, const std::string& topic, const std::string& message, int64_t ttlSeconds,
                              int tag, bool prompt) {
    return Request(id, "irn_publish",
                   {{"topic", topic}, {"message", message}, {"ttl", ttlSeconds}, {"tag", tag}, {"prompt", prompt}});
}

// Takes the id as JSON, not as a number, so a text id goes back as text and an integer as an
// integer.
std::string RelayRpc::Acknowledge(const nlohmann::json& deliveryId) {
    return nlohmann::json{{"id", deliveryId}, {"jsonrpc", "2.0"}, {"result", true}}.dump();
}

std::string RelayRpc::MethodNotFound(const nlohmann::json& requestId) {
    return nlohmann::json{
        {"id", requestId}, {"jsonrpc", "2.0"}, {"error", {{"code", -32601}, {"message", "Method not found"}}}}
        .dump();
}

// Reads one frame. Fields the connection depends on, such as a delivery's topic and message, fail
// the read when missing or of the wrong type; descriptive ones keep their defaults.
std::optional<RelayRpc::Frame> RelayRpc::Read(std::string_view text, std::string* error) {
    const auto fail = [error](std::string why) {
        *error = std::move(why);
        return std::nullopt;
    };
    // Tested before parsing, so an oversized frame costs no parse.
    if (text.size() > MAX_FRAME_BYTES)
        return fail("a relay frame of " + std::to_string(text.size()) + " bytes is over the bound");
    // With exceptions turned off, bad JSON gives a discarded value, which is not an object and so
    // fails the next test.
    const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (!value.is_object()) return fail("a relay frame is not a JSON object");
    // A missing member reads as null, which differs from "2.0" and is rejected like a wrong
    // version.
    if (value.value("jsonrpc", nlohmann::json()) != "2.0") return fail("a relay frame is not JSON-RPC 2.0");
    Frame frame;
    const auto id = value.find("id");
    if (id == value.end() || !(id->is_number_integer() || id->is_string())) return fail("a relay frame has no id");
    frame.id = *id;
    // numberId stays unset for a text id; the caller uses that to tell that an answer is not to
    // one of its own requests.
    if (id->is_number_integer()) frame.numberId = id->get<int64_t>();
    if (const auto method = value.find("method"); method != value.end()) {
        if (!method->is_string()) return fail("a relay request's method is not a text");
        frame.method = method->get<std::string>();
        // Only the ending counts, so "irn_subscription" is a delivery whatever its prefix. Another
        // method returns at once with its params unread, enough for the caller to refuse it by id.
        if (!EndsWith(frame.method, "_subscription")) {
            frame.kind = Frame::Kind::Request;
            return frame;
        }
        frame.kind = Frame::Kind::Delivery;
        // value() returns a new object here; binding it to a const reference keeps it alive to the
        // end of the block.
        const nlohmann::json& params = value.value("params", nlohmann::json());
        if (!params.is_object()) return fail("a delivery has no params");
        const nlohmann::json& data = params.value("data", nlohmann::json());
        if (!data.is_object()) return fail("a delivery has no data");
        const nlohmann::json& topic = data.value("topic", nlohmann::json());
        const nlohmann::json& message = data.value("message", nlohmann::json());
        // The type test must stand before get<std::string>(), which throws on a value that is not
        // text. The 32 counts bytes, so 64 digits.
        if (!topic.is_string() || !IsLowerHex(topic.get<std::string>(), 32))
            return fail("a delivery's topic is not 64 hex");
        if (!message.is_string()) return fail("a delivery has no message text");
        frame.delivery.topic = topic.get<std::string>();
        frame.delivery.message = message.get<std::string>();
        // The subscription id, time and tag are optional: one that is absent or of another type
        // leaves the field as it was, and the delivery still counts.
        if (const nlohmann::json& sub = params.value("id", nlohmann::json()); sub.is_string()) {
            frame.delivery.subscriptionId = sub.get<std::string>();
        }
        if (const nlohmann::json& at = data.value("publishedAt", nlohmann::json()); at.is_number_integer()) {
            frame.delivery.publishedAtMs = at.get<int64_t>();
        }
        if (const nlohmann::json& tag = data.value("tag", nlohmann::json()); tag.is_number_integer()) {
            frame.delivery.tag = tag.get<int64_t>();
        }
        return frame;
    }
    // Presence decides, not content: a null result is still a result. If a frame holds both
    // members, result wins over error.
    if (const auto result = value.find("result"); result != value.end()) {
        frame.kind = Frame::Kind::Result;
        frame.result = *result;
        return frame;
    }
    // An error that is not an object falls through to the failure at the end; inside one, code and
    // message may each be missing.
    if (const auto err = value.find("error"); err != value.end() && err->is_object()) {
        frame.kind = Frame::Kind::Error;
        if (const auto code = err->find("code"); code != err->end() && code->is_number_integer()) {
            frame.errorCode = code->get<int64_t>();
        }
        if (const auto message = err->find("message"); message != err->end() && message->is_string()) {
            frame.errorMessage = message->get<std::string>();
        }
        return frame;
    }
    return fail("a relay frame is neither a request nor an answer");
}

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
