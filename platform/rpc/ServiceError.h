#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/rpc/ServiceEnums.h"
#include "platform/rpc/TException.h"
#include "platform/rpc/TProtocol.h"

namespace Solvo::Platform::VQClient {

// The backend's error answer; raised by the client as an exception.
// Setting a field sets its presence flag; only flagged fields with a value travel.
class ServiceError : public Thrift::TException {
public:
    struct Isset {
        bool code = false;
        bool msg = false;
        bool params = false;
        bool operator==(const Isset&) const = default;
    };

    Isset isset;

    ErrorCode Code() const { return _code; }
    void SetCode(ErrorCode value) {
        _code = value;
        isset.code = true;
    }
    const std::string& Msg() const;
    void SetMsg(std::optional<std::string> value);
    const std::map<std::string, std::string>& Params() const;
    void SetParams(std::optional<std::map<std::string, std::string>> value);

    void ReadAsync(Thrift::Protocol::TProtocol& iprot, const std::stop_token& token);
    void WriteAsync(Thrift::Protocol::TProtocol& oprot, const std::stop_token& token) const;
    std::string ToString() const override;
    const char* TypeName() const override { return "Solvo.Platform.VQClient.ServiceError"; }
    const char* what() const noexcept override;
    bool operator==(const ServiceError& other) const;

private:
    ErrorCode _code{};
    std::optional<std::string> _msg;
    std::optional<std::map<std::string, std::string>> _params;
    mutable std::string _what;
};

} // namespace Solvo::Platform::VQClient
