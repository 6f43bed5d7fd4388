#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/rpc/TProtocol.h"

namespace Solvo::Platform::VQClient {

// What a login answers: the session and the tokens to keep for the next login.
// Setting a field sets its presence flag; only flagged fields with a value travel.
class LoginResponse {
public:
    struct Isset {
        bool sessionID = false;
        bool newUser = false;
        bool vqUserID = false;
        bool authToken = false;
        bool deviceToken = false;
        bool serverTime = false;
        bool batchSize = false;
        bool debugPanel = false;
        bool operator==(const Isset&) const = default;
    };

    Isset isset;

    const std::string& SessionID() const;
    void SetSessionID(std::optional<std::string> value);
    bool NewUser() const { return _newUser; }
    void SetNewUser(bool value) {
        _newUser = value;
        isset.newUser = true;
    }
    const std::string& VqUserID() const;
    void SetVqUserID(std::optional<std::string> value);
    const std::string& AuthToken() const;
    void SetAuthToken(std::optional<std::string> value);
    const std::string& DeviceToken() const;
    void SetDeviceToken(std::optional<std::string> value);
    int64_t ServerTime() const { return _serverTime; }
    void SetServerTime(int64_t value) {
        _serverTime = value;
        isset.serverTime = true;
    }
    int32_t BatchSize() const { return _batchSize; }
    void SetBatchSize(int32_t value) {
        _batchSize = value;
        isset.batchSize = true;
    }
    bool DebugPanel() const { return _debugPanel; }
    void SetDebugPanel(bool value) {
        _debugPanel = value;
        isset.debugPanel = true;
    }

    void ReadAsync(Thrift::Protocol::TProtocol& iprot, const std::stop_token& token);
    void WriteAsync(Thrift::Protocol::TProtocol& oprot, const std::stop_token& token) const;
    std::string ToString() const;
    bool operator==(const LoginResponse& other) const;

private:
    std::optional<std::string> _sessionID;
    bool _newUser = false;
    std::optional<std::string> _vqUserID;
    std::optional<std::string> _authToken;
    std::optional<std::string> _deviceToken;
    int64_t _serverTime = 0;
    int32_t _batchSize = 0;
    bool _debugPanel = false;
};

} // namespace Solvo::Platform::VQClient
