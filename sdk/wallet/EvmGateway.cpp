/*
 * Sends a contract call as a form POST and hands back a call object to poll. Call starts the
 * request and wraps it, the caller waits for IsDone, and Response then checks the transport result
 * and passes the body to ReadAnswer. Failures surface as EvmGatewayException from Response, while
 * ReadAnswer itself reports a refused body through its return value and error text.
 */
#include "sdk/wallet/EvmGateway.h"

#include <nlohmann/json.hpp>

#include "engine/services/WebClient.h"

namespace VeyraSDK::Scripts {

namespace {

class WebEvmGatewayCall : public EvmGatewayCall {
public:
    explicit WebEvmGatewayCall(std::shared_ptr<engine::WebRequest> request) : _request(std::move(request)) {}

    bool IsDone() const override { return _request->IsDone(); }

    // Checks run from the outside in: not finished, failed transport, unreadable body. Nothing is
    // cached, so each call parses the body again.
    std::string Response() const override {
        if (!_request->IsDone()) throw EvmGatewayException("the gateway has not answered yet");
        if (!_request->Succeeded()) {
            throw EvmGatewayException("gateway request failed: " + _request->Error() + ", URL:" + _request->Url());
        }
        std::string error;
        std::optional<std::string> answer = WebEvmGateway::ReadAnswer(_request->Text(), &error);
        if (!answer) throw EvmGatewayException(error);
        return std::move(*answer);
    }

private:
    // Shared ownership keeps the request alive for as long as the caller holds the call.
    std::shared_ptr<engine::WebRequest> _request;
};

} // namespace

WebEvmGateway::WebEvmGateway(engine::WebClient& web, std::string baseAddress) : _web(web) {
    // Strips every trailing slash, so "base", "base/" and "base//" all give "base/call".
    while (!baseAddress.empty() && baseAddress.back() == '/')
        baseAddress.pop_back();
    _callAddress = baseAddress + "/call";
}

std::shared_ptr<EvmGatewayCall> WebEvmGateway::Call(const EvmCallForm& form) {
    const engine::WebFields fields = {{"chain", form.chain}, {"network", form.network}, {"contract", form.contract},
                                      {"abi", form.abi},     {"method", form.method},   {"args", form.args},
                                      {"rpc", form.rpc}};
    engine::WebRequestOptions options;
    options.timeoutSeconds = TIMEOUT_SECONDS;
    options.maxBodyBytes = MAX_ANSWER_BYTES;
    options.headers = {{"Accept", "application/json"}};
    return std::make_shared<WebEvmGatewayCall>(_web.PostForm(_callAddress, fields, options));
}

// error may be null when the reason is not wanted; it is written only on refusal.
std::optional<std::string> WebEvmGateway::ReadAnswer(std::string_view body, std::string* error) {
    auto refuse = [error](std::string reason) -> std::optional<std::string> {
        if (error != nullptr) *error = std::move(reason);
        return std::nullopt;
    };
    nlohmann::json answer;
    try {
        answer = nlohmann::json::parse(body);
    } catch (const nlohmann::json::exception& e) {
        return refuse(std::string("gateway answer is not JSON: ") + e.what());
    }
    if (!answer.is_object()) return refuse("gateway answer is not a JSON object");
    const auto response = answer.find("response");
    if (response == answer.end()) return refuse("gateway answer has no \"response\" member");
    if (response->is_string()) return response->get<std::string>();
    // Refused here because dump() would turn it into the text "null", which a caller could take
    // for a contract's value.
    if (response->is_null()) return refuse("gateway answer has a null \"response\"");
    // A number 5 becomes the text 5, the same as the string "5" does, and an array [1,2] becomes
    // the text [1,2].
    return response->dump();
}

} // namespace VeyraSDK::Scripts
