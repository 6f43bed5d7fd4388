#pragma once

#include <optional>
#include <string>

#include "platform/rpc/Record.h"

namespace Solvo::Platform::VQClient {

// What one login answers with and the next login sends back: the user id and the auth and device tokens, the same
// three fields with the same properties in the login request and its response. Each record keeps their presence
// flags in its own Isset (vqUserID, authToken, deviceToken) and lists them in its own field table, at its own ids.
template <typename Derived> class LoginTokens : public Record<Derived> {
public:
    const std::string& VqUserID() const { return Record<Derived>::ValueOf(_vqUserID); }
    void SetVqUserID(std::optional<std::string> value) {
        Record<Derived>::Assign(_vqUserID, Self().isset.vqUserID, std::move(value));
    }
    const std::string& AuthToken() const { return Record<Derived>::ValueOf(_authToken); }
    void SetAuthToken(std::optional<std::string> value) {
        Record<Derived>::Assign(_authToken, Self().isset.authToken, std::move(value));
    }
    const std::string& DeviceToken() const { return Record<Derived>::ValueOf(_deviceToken); }
    void SetDeviceToken(std::optional<std::string> value) {
        Record<Derived>::Assign(_deviceToken, Self().isset.deviceToken, std::move(value));
    }

protected:
    std::optional<std::string> _vqUserID;
    std::optional<std::string> _authToken;
    std::optional<std::string> _deviceToken;

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
};

} // namespace Solvo::Platform::VQClient
