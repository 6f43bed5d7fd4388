#pragma once
// Routes incoming JSON-RPC texts to typed callbacks by event id: a request's method, or "response:" and the
// id of the request a response answers. Each listener reads the text as its own record type; a text that
// does not read as that type is dropped for that listener with a log line. Frame loop only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/wallet/session/JsonRpcRecords.h"

namespace VeyraSDK::Scripts::Wallet::Session {

// One routed record; its response can be set only once.
template <class T> class JsonRpcEvent {
public:
    explicit JsonRpcEvent(T response) : _response(std::move(response)) {}
    const T& Response() const { return _response; }
    void SetResponse(T response) {
        if (_set) {
            throw std::logic_error("Response was already set");
        }
        _response = std::move(response);
        _set = true;
    }

private:
    T _response;
    bool _set = false;
};

class EventDelegator {
public:
    using LogSink = std::function<void(const std::string&)>;

    explicit EventDelegator(LogSink log = {}) : _log(std::move(log)) {}

    // T needs static std::optional<T> FromJson(const nlohmann::json&, std::string*).
    template <class T> void ListenFor(const std::string& eventId, std::function<void(JsonRpcEvent<T>&)> callback) {
        LogSink log = _log;
        _providers[eventId].push_back([eventId, log, callback = std::move(callback)](const nlohmann::json& value) {
            std::string error;
            std::optional<T> record = T::FromJson(value, &error);
            if (!record) {
                if (log) {
                    log("Dropped " + eventId + ": " + error);
                }
                return;
            }
            JsonRpcEvent<T> event(std::move(*record));
            callback(event);
        });
    }
    template <class T> void ListenForResponse(int64_t id, std::function<void(JsonRpcEvent<T>&)> callback) {
        ListenFor<T>(JsonRpcResponse::ResponseEventId(id), std::move(callback));
    }

    // Hands the text to every listener of the id, in the order they were added; false when none is listed.
    bool Trigger(const std::string& eventId, std::string_view json);
    // The event id an incoming text is routed under: its method, else "response:<id>"; empty when neither.
    static std::string EventIdOf(const nlohmann::json& value);
    void Remove(const std::string& eventId) { _providers.erase(eventId); }
    void Clear() { _providers.clear(); }

private:
    using Provider = std::function<void(const nlohmann::json&)>;
    LogSink _log;
    std::map<std::string, std::vector<Provider>> _providers;
};

} // namespace VeyraSDK::Scripts::Wallet::Session
