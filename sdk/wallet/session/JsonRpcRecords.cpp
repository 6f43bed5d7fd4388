/*
 * Builds the session's requests as JSON values and reads incoming values back into typed records.
 * A value of the wrong shape is refused through the return value, not by an exception: the step
 * that fails writes the reason, and its callers pass the empty result on. The derived records read
 * their JSON-RPC base first, then their own part from "result" or from the first entry of
 * "params". Descriptive texts are read leniently, while ids, chain numbers and accounts must have
 * the right type.
 */
#include "sdk/wallet/session/JsonRpcRecords.h"

#include "sdk/wallet/session/RpcPayloadId.h"

namespace VeyraSDK::Scripts::Wallet::Session {

namespace {

using json = nlohmann::json;

// The value must be an object. A missing member and one of another type both give empty text, so a
// caller cannot tell them apart.
std::string TextOr(const json& value, const char* name) {
    const auto it = value.find(name);
    return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The id has to be a JSON integer: 7 is read, "7" and 7.0 are refused. The refusal writes through
// error without a check, so error must point to a string.
bool ReadId(const json& value, int64_t* id, std::string* error) {
    const auto it = value.find("id");
    if (it == value.end() || !it->is_number_integer()) {
        *error = "no integer \"id\"";
        return false;
    }
    *id = it->get<int64_t>();
    return true;
}

// An int32 member: absent or null gives none; anything else must fit.
bool ReadInt32(const json& value, const char* name, std::optional<int32_t>* out, std::string* error) {
    const auto it = value.find(name);
    if (it == value.end() || it->is_null()) {
        out->reset();
        return true;
    }
    // The range is tested on the 64-bit value, before the cast could cut it: 2147483647 passes,
    // 2147483648 is refused. A number written as 1.0 is refused as well, since the parser keeps it
    // as floating point.
    if (!it->is_number_integer() || it->get<int64_t>() < INT32_MIN || it->get<int64_t>() > INT32_MAX) {
        *error = std::string("\"") + name + "\" is not a 32-bit integer";
        return false;
    }
    *out = static_cast<int32_t>(it->get<int64_t>());
    return true;
}

} // namespace

json ClientMeta::ToJson() const {
    return json{{"description", Description}, {"url", URL}, {"icons", Icons}, {"name", Name}};
}

ClientMeta ClientMeta::FromJson(const json& value) {
    ClientMeta meta;
    if (!value.is_object()) {
        return meta;
    }
    meta.Description = TextOr(value, "description");
    meta.URL = TextOr(value, "url");
    meta.Name = TextOr(value, "name");
    const auto icons = value.find("icons");
    if (icons != value.end() && icons->is_array()) {
        // Entries that are not text are skipped without refusing the rest: ["a", 5, "b"] gives "a"
        // and "b".
        for (const json& icon : *icons) {
            if (icon.is_string()) {
                meta.Icons.push_back(icon.get<std::string>());
            }
        }
    }
    return meta;
}

// An id of 0 stands for "none given", so a request cannot be built here with 0 as its real id.
// Params is initialised with parentheses because braces could wrap the given array in a second
// one.
JsonRpcRequest::JsonRpcRequest(std::string method, json params, int64_t id)
    : ID(id == 0 ? RpcPayloadId::Generate() : id),
      Method(std::move(method)),
      Params(std::move(params)) {}

json JsonRpcRequest::ToJson() const {
    return json{{"id", ID}, {"jsonrpc", JsonRPC}, {"method", Method}, {"params", Params}};
}

std::optional<JsonRpcRequest> JsonRpcRequest::FromJson(const json& value, std::string* error) {
    if (!value.is_object()) {
        *error = "not a JSON object";
        return std::nullopt;
    }
    JsonRpcRequest request;
    if (!ReadId(value, &request.ID, error)) {
        return std::nullopt;
    }
    const auto method = value.find("method");
    if (method == value.end() || !method->is_string()) {
        *error = "no \"method\" text";
        return std::nullopt;
    }
    request.Method = method->get<std::string>();
    // A missing version replaces the default "2.0" by empty text; it is not a reason to refuse the
    // request.
    request.JsonRPC = TextOr(value, "jsonrpc");
    const auto params = value.find("params");
    // Absent or null params leave the empty array the record starts with, so Params is an array in
    // each request read here.
    if (params != value.end() && !params->is_null()) {
        if (!params->is_array()) {
            *error = "\"params\" is not an array";
            return std::nullopt;
        }
        request.Params = *params;
    }
    return request;
}

std::optional<JsonRpcResponse> JsonRpcResponse::FromJson(const json& value, std::string* error) {
    if (!value.is_object()) {
        *error = "not a JSON object";
        return std::nullopt;
    }
    JsonRpcResponse response;
    if (!ReadId(value, &response.ID, error)) {
        return std::nullopt;
    }
    response.JsonRPC = TextOr(value, "jsonrpc");
    const auto rpcError = value.find("error");
    // A null "error" counts as no error, so an answer that carries both a result and "error": null
    // is not taken for a failure.
    if (rpcError != value.end() && !rpcError->is_null()) {
        if (!rpcError->is_object()) {
            *error = "\"error\" is not an object";
            return std::nullopt;
        }
        // Any error object makes the response an error, even an empty one: the code then stays 0
        // and the message empty.
        JsonRpcError e;
        const auto code = rpcError->find("code");
        if (code != rpcError->end() && code->is_number_integer()) {
            e.Code = code->get<int64_t>();
        }
        e.Message = TextOr(*rpcError, "message");
        response.Error = e;
    }
    return response;
}

// Absent members are written as null rather than left out, and FromJson reads those nulls back as
// absent. The json(...) around both sides of each choice gives them one common type.
json WCSessionData::ToJson() const {
    json value{{"peerId", peerId}, {"approved", approved}};
    value["peerMeta"] = peerMeta ? peerMeta->ToJson() : json(nullptr);
    value["chainId"] = chainId ? json(*chainId) : json(nullptr);
    value["networkId"] = networkId ? json(*networkId) : json(nullptr);
    // Accounts go out only with an approval: with approved false the member is null even if the
    // list has entries, and reads back as an empty list.
    value["accounts"] = approved ? json(accounts) : json(nullptr);
    return value;
}

std::optional<WCSessionData> WCSessionData::FromJson(const json& value, std::string* error) {
    if (!value.is_object()) {
        *error = "the session data is not an object";
        return std::nullopt;
    }
    WCSessionData data;
    data.peerId = TextOr(value, "peerId");
    const auto meta = value.find("peerMeta");
    // Metadata that is not an object is treated as absent, unlike a mistyped "approved" or
    // "accounts", which refuses the whole record.
    if (meta != value.end() && meta->is_object()) {
        data.peerMeta = ClientMeta::FromJson(*meta);
    }
    // Absent or null leaves approved false, so silence never counts as an approval.
    const auto approved = value.find("approved");
    if (approved != value.end() && !approved->is_null()) {
        if (!approved->is_boolean()) {
            *error = "\"approved\" is not a boolean";
            return std::nullopt;
        }
        data.approved = approved->get<bool>();
    }
    // The second read runs only if the first succeeds, so error names the first member that
    // failed.
    if (!ReadInt32(value, "chainId", &data.chainId, error) || !ReadInt32(value, "networkId", &data.networkId, error)) {
        return std::nullopt;
    }
    const auto accounts = value.find("accounts");
    if (accounts != value.end() && !accounts->is_null()) {
        if (!accounts->is_array()) {
            *error = "\"accounts\" is not an array";
            return std::nullopt;
        }
        for (const json& account : *accounts) {
            if (!account.is_string()) {
                *error = "an account is not text";
                return std::nullopt;
            }
            data.accounts.push_back(account.get<std::string>());
        }
    }
    return data;
}

// The parameters are an array holding one object, the shape WCSessionUpdate also uses. No id is
// passed on, so the base constructor generates one, and the caller needs that ID to listen for the
// answer.
WcSessionRequest::WcSessionRequest(const std::string& peerId, const ClientMeta& peerMeta, int32_t chainId)
    : JsonRpcRequest(METHOD,
                     json::array({json{{"peerId", peerId}, {"peerMeta", peerMeta.ToJson()}, {"chainId", chainId}}})) {}

std::optional<WCSessionRequestResponse> WCSessionRequestResponse::FromJson(const json& value, std::string* error) {
    std::optional<JsonRpcResponse> base = JsonRpcResponse::FromJson(value, error);
    if (!base) {
        return std::nullopt;
    }
    WCSessionRequestResponse response;
    // Assigning through the base reference copies the id, version and error only; result is filled
    // separately below.
    static_cast<JsonRpcResponse&>(response) = *base;
    const auto result = value.find("result");
    // An answer without a result is accepted, as an error answer has none; result then stays empty
    // and callers must test it before use. A result that is present but malformed refuses the
    // whole answer.
    if (result != value.end() && !result->is_null()) {
        response.result = WCSessionData::FromJson(*result, error);
        if (!response.result) {
            return std::nullopt;
        }
    }
    return response;
}

std::optional<WalletRpcResponse> WalletRpcResponse::FromJson(const json& value, std::string* error) {
    std::optional<JsonRpcResponse> base = JsonRpcResponse::FromJson(value, error);
    if (!base) {
        return std::nullopt;
    }
    WalletRpcResponse response;
    static_cast<JsonRpcResponse&>(response) = *base;
    // The result is kept as it came, whatever its type. A missing one leaves null, the same as an
    // explicit null, so IsError is what tells a failure.
    if (const auto result = value.find("result"); result != value.end()) response.result = *result;
    return response;
}

// Params is serialised here, once; changing data afterwards does not change what ToJson sends.
WCSessionUpdate::WCSessionUpdate(const WCSessionData& sessionData)
    : JsonRpcRequest(METHOD, json::array({sessionData.ToJson()})),
      data(sessionData) {}

std::optional<WCSessionUpdate> WCSessionUpdate::FromJson(const json& value, std::string* error) {
    std::optional<JsonRpcRequest> base = JsonRpcRequest::FromJson(value, error);
    if (!base) {
        return std::nullopt;
    }
    // Indexing a constant JSON array past its end is undefined, so the empty array has to be
    // refused before Params[0] is read. Further entries are ignored.
    if (base->Params.empty()) {
        *error = "a session update without its session data";
        return std::nullopt;
    }
    std::optional<WCSessionData> data = WCSessionData::FromJson(base->Params[0], error);
    if (!data) {
        return std::nullopt;
    }
    WCSessionUpdate update;
    // Keeps the sender's id and method; the default constructor used above generates no id of its
    // own.
    static_cast<JsonRpcRequest&>(update) = *base;
    update.data = *data;
    return update;
}

} // namespace VeyraSDK::Scripts::Wallet::Session
