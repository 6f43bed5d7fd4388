/*
 * Moves a login response between memory and a Thrift protocol, and supplies its text form, its
 * equality and the accessors for its text fields. Text fields are optionals and need both a flag
 * and a value to be sent, while the bools and integers depend on the flag alone. ReadAsync fills
 * values and flags from the wire; WriteAsync, ToString and the comparison consult the same flags,
 * so a new field has to be added to each of them.
 */
#include "platform/rpc/LoginResponse.h"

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

// Built once at start-up and only read afterwards; it carries the record name that WriteAsync
// passes to the protocol.
const TStruct STRUCT{"LoginResponse"};

} // namespace

const std::string& LoginResponse::SessionID() const { return _sessionID ? *_sessionID : RecordIO::EmptyText(); }

// Passing std::nullopt clears the text but still raises the flag, so this does not bring the field
// back to its never-set state; for that, isset.sessionID must be lowered as well.
void LoginResponse::SetSessionID(std::optional<std::string> value) {
    _sessionID = std::move(value);
    isset.sessionID = true;
}

const std::string& LoginResponse::VqUserID() const { return _vqUserID ? *_vqUserID : RecordIO::EmptyText(); }

void LoginResponse::SetVqUserID(std::optional<std::string> value) {
    _vqUserID = std::move(value);
    isset.vqUserID = true;
}

const std::string& LoginResponse::AuthToken() const { return _authToken ? *_authToken : RecordIO::EmptyText(); }

void LoginResponse::SetAuthToken(std::optional<std::string> value) {
    _authToken = std::move(value);
    isset.authToken = true;
}

const std::string& LoginResponse::DeviceToken() const { return _deviceToken ? *_deviceToken : RecordIO::EmptyText(); }

void LoginResponse::SetDeviceToken(std::optional<std::string> value) {
    _deviceToken = std::move(value);
    isset.deviceToken = true;
}

// Fields may come in any order, since each is placed by its id. Nothing is reset first, and there
// is no check that a given field arrived: the caller has to look at isset. If a read throws, the
// fields stored before it remain.
void LoginResponse::ReadAsync(TProtocol& iprot, const std::stop_token& token) {
    TProtocolDepthScope depth(iprot);
    iprot.ReadStructBeginAsync(token);
    for (;;) {
        const TField field = iprot.ReadFieldBeginAsync(token);
        // The stop header carries no value, so the loop ends before the switch and before
        // ReadFieldEndAsync.
        if (field.Type == TType::Stop) {
            break;
        }
        switch (field.ID) {
        case 1:
            if (field.Type == TType::String) {
                _sessionID = iprot.ReadStringAsync(token);
                isset.sessionID = true;
            } else {
                // The value must be consumed even though it is not wanted, or its bytes would be
                // taken for the next field header.
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 2:
            if (field.Type == TType::Bool) {
                _newUser = iprot.ReadBoolAsync(token);
                // Raised after the read, so a read that throws does not mark the field as
                // received. For a bool the flag is also the only sign that false came from the
                // wire.
                isset.newUser = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 3:
            if (field.Type == TType::String) {
                _vqUserID = iprot.ReadStringAsync(token);
                isset.vqUserID = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 4:
            if (field.Type == TType::String) {
                _authToken = iprot.ReadStringAsync(token);
                isset.authToken = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 5:
            if (field.Type == TType::String) {
                _deviceToken = iprot.ReadStringAsync(token);
                isset.deviceToken = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 6:
            // The match is exact and nothing is widened: an I32 sent with id 6 is skipped, and
            // _serverTime keeps its earlier value, 0 in a fresh response.
            if (field.Type == TType::I64) {
                _serverTime = iprot.ReadI64Async(token);
                isset.serverTime = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 7:
            if (field.Type == TType::I32) {
                // The number is stored as it came, zero and negatives included.
                _batchSize = iprot.ReadI32Async(token);
                isset.batchSize = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 8:
            if (field.Type == TType::Bool) {
                _debugPanel = iprot.ReadBoolAsync(token);
                isset.debugPanel = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        default:
            TProtocolUtil::SkipAsync(iprot, field.Type, token);
            break;
        }
        // Runs after stored and skipped fields alike, pairing each ReadFieldBeginAsync that did
        // not return Stop.
        iprot.ReadFieldEndAsync(token);
    }
    iprot.ReadStructEndAsync(token);
}

// Fields go out in rising id order, 1 to 8, with gaps where one is not set. The reader copes with
// gaps because each header names its own id.
void LoginResponse::WriteAsync(TProtocol& oprot, const std::stop_token& token) const {
    TProtocolDepthScope depth(oprot);
    oprot.WriteStructBeginAsync(STRUCT, token);
    if (isset.sessionID && _sessionID) {
        oprot.WriteFieldBeginAsync(TField{"sessionID", TType::String, 1}, token);
        oprot.WriteStringAsync(*_sessionID, token);
        oprot.WriteFieldEndAsync(token);
    }
    // There is no value test here, as a bool always holds one: newUser set to false is sent,
    // newUser never set is left out.
    if (isset.newUser) {
        oprot.WriteFieldBeginAsync(TField{"newUser", TType::Bool, 2}, token);
        oprot.WriteBoolAsync(_newUser, token);
        oprot.WriteFieldEndAsync(token);
    }
    if (isset.vqUserID && _vqUserID) {
        oprot.WriteFieldBeginAsync(TField{"vqUserID", TType::String, 3}, token);
        oprot.WriteStringAsync(*_vqUserID, token);
        oprot.WriteFieldEndAsync(token);
    }
    if (isset.authToken && _authToken) {
        oprot.WriteFieldBeginAsync(TField{"authToken", TType::String, 4}, token);
        oprot.WriteStringAsync(*_authToken, token);
        oprot.WriteFieldEndAsync(token);
    }
    if (isset.deviceToken && _deviceToken) {
        oprot.WriteFieldBeginAsync(TField{"deviceToken", TType::String, 5}, token);
        oprot.WriteStringAsync(*_deviceToken, token);
        oprot.WriteFieldEndAsync(token);
    }
    // A server time of 0 is sent too once it has been set, so the receiver can tell it from a
    // missing one.
    if (isset.serverTime) {
        oprot.WriteFieldBeginAsync(TField{"serverTime", TType::I64, 6}, token);
        oprot.WriteI64Async(_serverTime, token);
        oprot.WriteFieldEndAsync(token);
    }
    if (isset.batchSize) {
        oprot.WriteFieldBeginAsync(TField{"batchSize", TType::I32, 7}, token);
        oprot.WriteI32Async(_batchSize, token);
        oprot.WriteFieldEndAsync(token);
    }
    if (isset.debugPanel) {
        oprot.WriteFieldBeginAsync(TField{"debugPanel", TType::Bool, 8}, token);
        oprot.WriteBoolAsync(_debugPanel, token);
        oprot.WriteFieldEndAsync(token);
    }
    // Needed even if no field was written, since ReadAsync leaves its loop only on this marker.
    oprot.WriteFieldStopAsync(token);
    oprot.WriteStructEndAsync(token);
}

// Labels are the wire names with the first letter raised, written out by hand here, so a renamed
// field needs its label changed as well. Unset fields leave no trace in the text.
std::string LoginResponse::ToString() const {
    RecordIO::TextForm text("LoginResponse");
    if (isset.sessionID && _sessionID) {
        text.Add("SessionID", *_sessionID);
    }
    if (isset.newUser) {
        text.Add("NewUser", RecordIO::BoolText(_newUser));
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
    if (isset.serverTime) {
        // Numbers are printed in decimal, so a batch size of 20 shows as 20.
        text.Add("ServerTime", std::to_string(_serverTime));
    }
    if (isset.batchSize) {
        text.Add("BatchSize", std::to_string(_batchSize));
    }
    if (isset.debugPanel) {
        text.Add("DebugPanel", RecordIO::BoolText(_debugPanel));
    }
    return text.Finish();
}

// Differing flags settle the matter first: a response with batchSize set to 0 is not equal to one
// where it was never set, though BatchSize() gives 0 for both.
bool LoginResponse::operator==(const LoginResponse& other) const {
    if (!(isset == other.isset)) {
        return false;
    }
    // With equal flags, one side's flag speaks for both. Values left under a lowered flag do not
    // count.
    return (!isset.sessionID || _sessionID == other._sessionID) && (!isset.newUser || _newUser == other._newUser) &&
           (!isset.vqUserID || _vqUserID == other._vqUserID) && (!isset.authToken || _authToken == other._authToken) &&
           (!isset.deviceToken || _deviceToken == other._deviceToken) &&
           (!isset.serverTime || _serverTime == other._serverTime) &&
           (!isset.batchSize || _batchSize == other._batchSize) &&
           (!isset.debugPanel || _debugPanel == other._debugPanel);
}

} // namespace Solvo::Platform::VQClient
