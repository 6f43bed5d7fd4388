/*
 * Moves a login request between memory and a Thrift protocol one field at a time, and supplies its
 * accessors, text form and equality. Setters and ReadAsync both fill an optional value and raise
 * its flag in isset; WriteAsync and ToString then use a field only if both are there. Ids and wire
 * types appear once in the reader's switch and again in the writer's field headers, so the two
 * must be changed together.
 */
#include "platform/rpc/LoginRequest.h"

#include "platform/rpc/RecordIO.h"
#include "platform/rpc/TProtocolUtil.h"

namespace Solvo::Platform::VQClient {

using Thrift::Protocol::TField;
using Thrift::Protocol::TProtocol;
using Thrift::Protocol::TProtocolDepthScope;
using Thrift::Protocol::TStruct;
using Thrift::Protocol::TType;
using Thrift::Protocol::Utilities::TProtocolUtil;

namespace {

// One header serves each write. The unnamed namespace keeps the name local, so other source files
// can have their own STRUCT.
const TStruct STRUCT{"LoginRequest"};

} // namespace

const std::string& LoginRequest::ApiKey() const { return _apiKey ? *_apiKey : RecordIO::EmptyText(); }

// The flag goes up even for std::nullopt. Such a key is neither written nor printed, yet it makes
// the request unequal to one where the key was never set.
void LoginRequest::SetApiKey(std::optional<std::string> value) {
    _apiKey = std::move(value);
    isset.apiKey = true;
}

const std::string& LoginRequest::VqUserID() const { return _vqUserID ? *_vqUserID : RecordIO::EmptyText(); }

void LoginRequest::SetVqUserID(std::optional<std::string> value) {
    _vqUserID = std::move(value);
    isset.vqUserID = true;
}

const std::string& LoginRequest::AuthToken() const { return _authToken ? *_authToken : RecordIO::EmptyText(); }

void LoginRequest::SetAuthToken(std::optional<std::string> value) {
    _authToken = std::move(value);
    isset.authToken = true;
}

const std::string& LoginRequest::DeviceToken() const { return _deviceToken ? *_deviceToken : RecordIO::EmptyText(); }

void LoginRequest::SetDeviceToken(std::optional<std::string> value) {
    _deviceToken = std::move(value);
    isset.deviceToken = true;
}

// The fallback is a function-local static, so a reference to it outlives the call. A reference to
// held properties is good only until they are replaced or the request is destroyed.
const SessionProperties& LoginRequest::Properties() const {
    static const SessionProperties empty;
    return _properties ? *_properties : empty;
}

void LoginRequest::SetProperties(std::optional<SessionProperties> value) {
    _properties = std::move(value);
    isset.properties = true;
}

// Fields absent from the message keep what this object held before, so read into a fresh request
// if old values must not show through. When a field arrives twice, the later value wins.
void LoginRequest::ReadAsync(TProtocol& iprot, const std::stop_token& token) {
    // The scope object lives until the method returns, so the nesting level it takes also covers
    // the reading of the nested properties.
    TProtocolDepthScope depth(iprot);
    iprot.ReadStructBeginAsync(token);
    for (;;) {
        const TField field = iprot.ReadFieldBeginAsync(token);
        // Stop has to be tested outside the switch: a break in there leaves only the switch, and
        // the loop would go on to read another header.
        if (field.Type == TType::Stop) {
            break;
        }
        switch (field.ID) {
        case 1:
            if (field.Type == TType::String) {
                _apiKey = iprot.ReadStringAsync(token);
                isset.apiKey = true;
            } else {
                // A known id with another type is consumed but not stored. Its flag stays as it
                // was, and the next header is read from the right place.
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 2:
            if (field.Type == TType::String) {
                _vqUserID = iprot.ReadStringAsync(token);
                isset.vqUserID = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 3:
            if (field.Type == TType::String) {
                _authToken = iprot.ReadStringAsync(token);
                isset.authToken = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 4:
            if (field.Type == TType::String) {
                _deviceToken = iprot.ReadStringAsync(token);
                isset.deviceToken = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 5:
            if (field.Type == TType::Struct) {
                // A new object replaces properties from an earlier read, so old and new ones do
                // not mix. The flag is raised only once the nested read has returned without
                // throwing.
                _properties.emplace();
                _properties->ReadAsync(iprot, token);
                isset.properties = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        default:
            // Unknown ids are consumed too, which lets the other side add fields without breaking
            // this reader.
            TProtocolUtil::SkipAsync(iprot, field.Type, token);
            break;
        }
        iprot.ReadFieldEndAsync(token);
    }
    iprot.ReadStructEndAsync(token);
}

void LoginRequest::WriteAsync(TProtocol& oprot, const std::stop_token& token) const {
    TProtocolDepthScope depth(oprot);
    oprot.WriteStructBeginAsync(STRUCT, token);
    // The value is tested as well as the flag because a setter given std::nullopt raises the flag
    // alone, and dereferencing an empty optional is undefined.
    if (isset.apiKey && _apiKey) {
        oprot.WriteFieldBeginAsync(TField{"apiKey", TType::String, 1}, token);
        oprot.WriteStringAsync(*_apiKey, token);
        oprot.WriteFieldEndAsync(token);
    }
    if (isset.vqUserID && _vqUserID) {
        oprot.WriteFieldBeginAsync(TField{"vqUserID", TType::String, 2}, token);
        oprot.WriteStringAsync(*_vqUserID, token);
        oprot.WriteFieldEndAsync(token);
    }
    if (isset.authToken && _authToken) {
        oprot.WriteFieldBeginAsync(TField{"authToken", TType::String, 3}, token);
        oprot.WriteStringAsync(*_authToken, token);
        oprot.WriteFieldEndAsync(token);
    }
    if (isset.deviceToken && _deviceToken) {
        oprot.WriteFieldBeginAsync(TField{"deviceToken", TType::String, 4}, token);
        oprot.WriteStringAsync(*_deviceToken, token);
        oprot.WriteFieldEndAsync(token);
    }
    if (isset.properties && _properties) {
        oprot.WriteFieldBeginAsync(TField{"properties", TType::Struct, 5}, token);
        _properties->WriteAsync(oprot, token);
        oprot.WriteFieldEndAsync(token);
    }
    // This marker is what ends the loop in ReadAsync. It is written even when no field is set, so
    // an empty request is still a complete struct.
    oprot.WriteFieldStopAsync(token);
    oprot.WriteStructEndAsync(token);
}

// Applies the same tests as WriteAsync, so the text shows the fields that would be sent, in the
// same order.
std::string LoginRequest::ToString() const {
    RecordIO::TextForm text("LoginRequest");
    if (isset.apiKey && _apiKey) {
        text.Add("ApiKey", *_apiKey);
    }
    if (isset.vqUserID && _vqUserID) {
        text.Add("VqUserID", *_vqUserID);
    }
    if (isset.authToken && _authToken) {
        text.Add("AuthToken", *_authToken);
    }
    if (isset.deviceToken && _deviceToken) {
        text.Add("DeviceToken", *_deviceToken);
    }
    if (isset.properties && _properties) {
        text.Add("Properties", _properties->ToString());
    }
    return text.Finish();
}

bool LoginRequest::operator==(const LoginRequest& other) const {
    if (!(isset == other.isset)) {
        return false;
    }
    // The flags are known to match here, so testing this side's is enough. A value whose flag is
    // down is not compared.
    return (!isset.apiKey || _apiKey == other._apiKey) && (!isset.vqUserID || _vqUserID == other._vqUserID) &&
           (!isset.authToken || _authToken == other._authToken) &&
           (!isset.deviceToken || _deviceToken == other._deviceToken) &&
           (!isset.properties || _properties == other._properties);
}

} // namespace Solvo::Platform::VQClient
