#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/rpc/SessionProperties.h"
#include "platform/rpc/TProtocol.h"

namespace Solvo::Platform::VQClient {

// Arguments of the login call.
// Setting a field sets its presence flag; only flagged fields with a value travel.
class LoginRequest {
public:
    struct Isset {
        bool apiKey = false;
        bool vqUserID = false;
        bool authToken = false;
        bool deviceToken = false;
        bool properties = false;
        bool operator==(const Isset&) const = default;
    };

    Isset isset;

    const std::string& ApiKey() const;
    void SetApiKey(std::optional<std::string> value);
    const std::string& VqUserID() const;
    void SetVqUserID(std::optional<std::string> value);
    const std::string& AuthToken() const;
    void SetAuthToken(std::optional<std::string> value);
    const std::string& DeviceToken() const;
    void SetDeviceToken(std::optional<std::string> value);
    const SessionProperties& Properties() const;
    void SetProperties(std::optional<SessionProperties> value);

    void ReadAsync(Thrift::Protocol::TProtocol& iprot, const std::stop_token& token);
    void WriteAsync(Thrift::Protocol::TProtocol& oprot, const std::stop_token& token) const;
    std::string ToString() const;
    bool operator==(const LoginRequest& other) const;

private:
    std::optional<std::string> _apiKey;
    std::optional<std::string> _vqUserID;
    std::optional<std::string> _authToken;
    std::optional<std::string> _deviceToken;
    std::optional<SessionProperties> _properties;
};

} // namespace Solvo::Platform::VQClient
