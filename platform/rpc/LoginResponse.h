/*
 * Declares the login response as values, presence flags and the field table from which Record
 * derives its wire form, text and equality. The token fields live in the LoginTokens base, but
 * their flags and ids are set here, so the base can serve the request and the response with
 * different numbering.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/rpc/LoginTokens.h"
#include "platform/rpc/Record.h"

namespace Solvo::Platform::VQClient {

// What a login answers: the session and the tokens to keep for the next login.
// Setting a field sets its presence flag; only flagged fields with a value travel.
class LoginResponse : public LoginTokens<LoginResponse> {
public:
    // The defaulted comparison covers a newly added flag without further change. The three token
    // flags are raised by name from LoginTokens.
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

    const std::string& SessionID() const { return ValueOf(_sessionID); }
    void SetSessionID(std::optional<std::string> value) { Assign(_sessionID, isset.sessionID, std::move(value)); }
    // Gives false both for an unset field and for one set to false; check isset.newUser where the
    // difference matters.
    bool NewUser() const { return _newUser; }
    void SetNewUser(bool value) { Assign(_newUser, isset.newUser, value); }
    int64_t ServerTime() const { return _serverTime; }
    void SetServerTime(int64_t value) { Assign(_serverTime, isset.serverTime, value); }
    int32_t BatchSize() const { return _batchSize; }
    void SetBatchSize(int32_t value) { Assign(_batchSize, isset.batchSize, value); }
    bool DebugPanel() const { return _debugPanel; }
    void SetDebugPanel(bool value) { Assign(_debugPanel, isset.debugPanel, value); }

private:
    friend class Record<LoginResponse>;
    // Token ids are one higher than in the request: vqUserID is 3 here and 2 there, so entries
    // cannot be copied between the tables unchanged. Field refuses to compile if a member's C++
    // type does not travel as the declared type, for example an int32_t declared as I64.
    static constexpr auto Fields() {
        using enum Thrift::Protocol::TType;
        return Schema{"LoginResponse",
                      Field<String>(1, "sessionID", &LoginResponse::_sessionID, &Isset::sessionID),
                      Field<Bool>(2, "newUser", &LoginResponse::_newUser, &Isset::newUser),
                      Field<String>(3, "vqUserID", &LoginResponse::_vqUserID, &Isset::vqUserID),
                      Field<String>(4, "authToken", &LoginResponse::_authToken, &Isset::authToken),
                      Field<String>(5, "deviceToken", &LoginResponse::_deviceToken, &Isset::deviceToken),
                      Field<I64>(6, "serverTime", &LoginResponse::_serverTime, &Isset::serverTime),
                      Field<I32>(7, "batchSize", &LoginResponse::_batchSize, &Isset::batchSize),
                      Field<Bool>(8, "debugPanel", &LoginResponse::_debugPanel, &Isset::debugPanel)};
    }

    std::optional<std::string> _sessionID;
    // The plain members start at false or 0 so that their getters have a defined result before
    // anything is set or read.
    bool _newUser = false;
    int64_t _serverTime = 0;
    int32_t _batchSize = 0;
    bool _debugPanel = false;
};

} // namespace Solvo::Platform::VQClient
