/*
 * Derives an event id from a parsed message and calls the listeners stored under such an id with
 * the parsed text.
 */
#include "sdk/wallet/session/EventDelegator.h"

namespace VeyraSDK::Scripts::Wallet::Session {

bool EventDelegator::Trigger(const std::string& eventId, std::string_view json) {
    const auto it = _providers.find(eventId);
    if (it == _providers.end() || it->second.empty()) {
        return false;
    }
    // Malformed text becomes a discarded value that still goes to the listeners; the JSON-RPC
    // records refuse it as not an object, and the result is true all the same.
    const nlohmann::json value = nlohmann::json::parse(json, nullptr, false);
    // A listener may change the listeners; the ones listed now are the ones called.
    const std::vector<Provider> providers = it->second;
    for (const Provider& provider : providers) {
        provider(value);
    }
    return true;
}

std::string EventDelegator::EventIdOf(const nlohmann::json& value) {
    if (!value.is_object()) {
        return {};
    }
    // The method is looked at first because a request has an id too: id 7 with a method routes by
    // the method, id 7 alone as "response:7".
    const auto method = value.find("method");
    if (method != value.end() && method->is_string()) {
        return method->get<std::string>();
    }
    const auto id = value.find("id");
    if (id != value.end() && id->is_number_integer()) {
        return JsonRpcResponse::ResponseEventId(id->get<int64_t>());
    }
    return {};
}

} // namespace VeyraSDK::Scripts::Wallet::Session
