#pragma once
// The EVM contract-call gateway: one web form POST to "<base>/call" with seven text fields, answered by a JSON
// object whose member "response" carries the contract's return value (or a node's error) as text.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {
class WebClient;
class WebRequest;
} // namespace engine

namespace VeyraSDK::Scripts {

// A failed gateway request or an answer that cannot be read. Errors of the node or of the call itself come back
// as texts, not as this.
class EvmGatewayException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct EvmCallForm {
    std::string chain;
    std::string network;
    std::string contract;
    std::string abi;
    std::string method;
    std::string args;
    std::string rpc;
};

// One call in flight. IsDone may be asked from the frame loop at any time; Response only once it is done.
class EvmGatewayCall {
public:
    virtual ~EvmGatewayCall() = default;
    virtual bool IsDone() const = 0;
    // The "response" text; throws EvmGatewayException for a failed request or an unreadable answer.
    virtual std::string Response() const = 0;
};

class IEvmGateway {
public:
    virtual ~IEvmGateway() = default;
    virtual std::shared_ptr<EvmGatewayCall> Call(const EvmCallForm& form) = 0;
};

// The gateway over the engine's web client (http or https, TLS verified by the client).
class WebEvmGateway : public IEvmGateway {
public:
    static constexpr size_t MAX_ANSWER_BYTES = 1u << 20;
    static constexpr double TIMEOUT_SECONDS = 30.0;

    // baseAddress: the gateway's address without the "/call" path; a trailing "/" is allowed.
    WebEvmGateway(engine::WebClient& web, std::string baseAddress);

    std::shared_ptr<EvmGatewayCall> Call(const EvmCallForm& form) override;
    const std::string& CallAddress() const { return _callAddress; }

    // The "response" member of an answer body as text (a JSON text as it is, any other value in its JSON form);
    // none, with the reason in error, for a body that is not such an answer.
    static std::optional<std::string> ReadAnswer(std::string_view body, std::string* error);

private:
    engine::WebClient& _web;
    std::string _callAddress;
};

} // namespace VeyraSDK::Scripts
