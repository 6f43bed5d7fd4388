/*
 * Declares the login request as a set of optional values plus the table that drives its wire form.
 * The three token fields and their accessors come from LoginTokens, which in turn derives from
 * Record; this class adds the key, the properties and the flags for all five.
 */
#pragma once

#include <optional>
#include <string>

#include "platform/rpc/LoginTokens.h"
#include "platform/rpc/Record.h"
#include "platform/rpc/SessionProperties.h"

namespace Solvo::Platform::VQClient {

// Arguments of the login call.
// Setting a field sets its presence flag; only flagged fields with a value travel.
class LoginRequest : public LoginTokens<LoginRequest> {
public:
    // LoginTokens raises vqUserID, authToken and deviceToken by name through isset, so these names
    // and the public access to isset must stay.
    struct Isset {
        bool apiKey = false;
        bool vqUserID = false;
        bool authToken = false;
        bool deviceToken = false;
        bool properties = false;
        bool operator==(const Isset&) const = default;
    };

    Isset isset;

    const std::string& ApiKey() const { return ValueOf(_apiKey); }
    void SetApiKey(std::optional<std::string> value) { Assign(_apiKey, isset.apiKey, std::move(value)); }
    const SessionProperties& Properties() const { return ValueOf(_properties); }
    void SetProperties(std::optional<SessionProperties> value) {
        Assign(_properties, isset.properties, std::move(value));
    }

private:
    // Record calls the private Fields() and reaches the private members through the pointers in
    // that table.
    friend class Record<LoginRequest>;
    // The inherited token members are protected, so their pointers have to be formed through
    // LoginRequest and not through the base.
    static constexpr auto Fields() {
        using enum Thrift::Protocol::TType;
        return Schema{"LoginRequest",
                      Field<String>(1, "apiKey", &LoginRequest::_apiKey, &Isset::apiKey),
                      Field<String>(2, "vqUserID", &LoginRequest::_vqUserID, &Isset::vqUserID),
                      Field<String>(3, "authToken", &LoginRequest::_authToken, &Isset::authToken),
                      Field<String>(4, "deviceToken", &LoginRequest::_deviceToken, &Isset::deviceToken),
                      Field<Struct>(5, "properties", &LoginRequest::_properties, &Isset::properties)};
    }

    std::optional<std::string> _apiKey;
    std::optional<SessionProperties> _properties;
};

} // namespace Solvo::Platform::VQClient
