#pragma once
// The JSON-RPC 2.0 records of the wallet session. A request names its event id by its method, a response
// by "response:" and its id, so the event delegator routes answers to the request that asked.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace VeyraSDK::Scripts::Wallet::Session {

// The app's or the wallet's metadata.
struct ClientMeta {
    std::string Description;
    std::string URL;
    std::vector<std::string> Icons;
    std::string Name;

    nlohmann::json ToJson() const;
    // Missing or mistyped members stay empty.
    static ClientMeta FromJson(const nlohmann::json& value);
};

struct JsonRpcError {
    int64_t Code = 0;
    std::string Message;
};

struct JsonRpcRequest {
    static constexpr const char* JSONRPC_VERSION = "2.0";

    int64_t ID = 0;
    std::string JsonRPC = JSONRPC_VERSION;
    std::string Method;
    nlohmann::json Params = nlohmann::json::array();

    JsonRpcRequest() = default;
    // A new id is generated when id is 0.
    JsonRpcRequest(std::string method, nlohmann::json params, int64_t id = 0);

    std::string EventId() const { return Method; }
    nlohmann::json ToJson() const;
    // None, with the reason, unless the text has an integer "id", a "method" text and, when present, a
    // "params" array.
    static std::optional<JsonRpcRequest> FromJson(const nlohmann::json& value, std::string* error);
};

struct JsonRpcResponse {
    int64_t ID = 0;
    std::string JsonRPC = JsonRpcRequest::JSONRPC_VERSION;
    std::optional<JsonRpcError> Error;

    bool IsError() const { return Error.has_value(); }
    std::string EventId() const { return ResponseEventId(ID); }
    static std::string ResponseEventId(int64_t id) { return "response:" + std::to_string(id); }
    // None, with the reason, unless the text has an integer "id"; "error" must be an object when present.
    static std::optional<JsonRpcResponse> FromJson(const nlohmann::json& value, std::string* error);
};

// The session state both sides exchange: in the wallet's answer and in session updates.
struct WCSessionData {
    std::string peerId;
    std::optional<ClientMeta> peerMeta;
    bool approved = false;
    std::optional<int32_t> chainId;
    std::optional<int32_t> networkId;
    std::vector<std::string> accounts;

    nlohmann::json ToJson() const;
    // None, with the reason, for a value that is not an object or has mistyped members; null members are
    // absent (a session update that ends the session carries nulls).
    static std::optional<WCSessionData> FromJson(const nlohmann::json& value, std::string* error);
};

// "wc_sessionRequest": the dapp's session request, published to the handshake topic.
struct WcSessionRequest : JsonRpcRequest {
    static constexpr const char* METHOD = "wc_sessionRequest";
    WcSessionRequest(const std::string& peerId, const ClientMeta& peerMeta, int32_t chainId);
};

// The wallet's answer to the session request.
struct WCSessionRequestResponse : JsonRpcResponse {
    std::optional<WCSessionData> result;
    static std::optional<WCSessionRequestResponse> FromJson(const nlohmann::json& value, std::string* error);
};

// The wallet's answer to one of the dapp's requests (personal_sign, ...): any "result" value, or the error.
struct WalletRpcResponse : JsonRpcResponse {
    nlohmann::json result;
    static std::optional<WalletRpcResponse> FromJson(const nlohmann::json& value, std::string* error);
};

// "wc_sessionUpdate": either side's change of the session; approved false ends it.
struct WCSessionUpdate : JsonRpcRequest {
    static constexpr const char* METHOD = "wc_sessionUpdate";
    WCSessionData data;

    WCSessionUpdate() = default;
    explicit WCSessionUpdate(const WCSessionData& sessionData);
    static std::optional<WCSessionUpdate> FromJson(const nlohmann::json& value, std::string* error);
};

} // namespace VeyraSDK::Scripts::Wallet::Session
