/*
 * Reads, writes, prints and compares a record of nine optional fields that describe an app
 * session: system, device, app and SDK details. A flag in isset marks each field as present;
 * setters and the reader raise it, and the writer, the text form and the comparison go by it.
 * Field numbers 1 to 9 and their wire types must agree between ReadAsync and WriteAsync, since a
 * field whose type differs is skipped on reading. A new field therefore needs its place in the
 * reader, the writer, the text form and the comparison.
 */
#include "platform/rpc/SessionProperties.h"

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

const TStruct STRUCT{"SessionProperties"};

} // namespace

const std::string& SessionProperties::Idfa() const { return _idfa ? *_idfa : RecordIO::EmptyText(); }

// The flag goes up even for nullopt. Such a field is neither written nor printed, yet the record
// differs from one where it was never set, because the comparison looks at the flags first. The
// other string setters here work the same way.
void SessionProperties::SetIdfa(std::optional<std::string> value) {
    _idfa = std::move(value);
    isset.idfa = true;
}

const std::string& SessionProperties::SdkVersion() const { return _sdkVersion ? *_sdkVersion : RecordIO::EmptyText(); }

void SessionProperties::SetSdkVersion(std::optional<std::string> value) {
    _sdkVersion = std::move(value);
    isset.sdkVersion = true;
}

const std::string& SessionProperties::AppVersion() const { return _appVersion ? *_appVersion : RecordIO::EmptyText(); }

void SessionProperties::SetAppVersion(std::optional<std::string> value) {
    _appVersion = std::move(value);
    isset.appVersion = true;
}

const std::string& SessionProperties::BundleID() const { return _bundleID ? *_bundleID : RecordIO::EmptyText(); }

void SessionProperties::SetBundleID(std::optional<std::string> value) {
    _bundleID = std::move(value);
    isset.bundleID = true;
}

const std::string& SessionProperties::DeviceModel() const {
    return _deviceModel ? *_deviceModel : RecordIO::EmptyText();
}

void SessionProperties::SetDeviceModel(std::optional<std::string> value) {
    _deviceModel = std::move(value);
    isset.deviceModel = true;
}

const std::string& SessionProperties::OsVersion() const { return _osVersion ? *_osVersion : RecordIO::EmptyText(); }

void SessionProperties::SetOsVersion(std::optional<std::string> value) {
    _osVersion = std::move(value);
    isset.osVersion = true;
}

// Takes fields until the Stop marker, in whatever order they come. Nothing is cleared first: a
// field that does not arrive keeps its earlier value and flag, and one that arrives twice keeps
// the last value. If a read throws, the fields taken so far stay set.
void SessionProperties::ReadAsync(TProtocol& iprot, const std::stop_token& token) {
    // Lives until the method returns or throws, so it covers nested skips as well.
    TProtocolDepthScope depth(iprot);
    iprot.ReadStructBeginAsync(token);
    for (;;) {
        const TField field = iprot.ReadFieldBeginAsync(token);
        // Stop has no value and no field end, so the loop leaves before either is read.
        if (field.Type == TType::Stop) {
            break;
        }
        switch (field.ID) {
        case 1:
            if (field.Type == TType::I32) {
                // The number is not checked against the enumerators. An unnamed one such as 7 is
                // kept as it is, written back as 7 and printed as "7".
                _os = static_cast<OS>(iprot.ReadI32Async(token));
                isset.os = true;
            } else {
                // The value still has to be consumed, though it is not wanted; otherwise its bytes
                // would be taken for the next field. The flag is left alone, so a mistyped field
                // counts as not received.
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 2:
            if (field.Type == TType::String) {
                _idfa = iprot.ReadStringAsync(token);
                isset.idfa = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 3:
            if (field.Type == TType::String) {
                _sdkVersion = iprot.ReadStringAsync(token);
                isset.sdkVersion = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 4:
            if (field.Type == TType::String) {
                _appVersion = iprot.ReadStringAsync(token);
                isset.appVersion = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 5:
            if (field.Type == TType::String) {
                _bundleID = iprot.ReadStringAsync(token);
                isset.bundleID = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 6:
            if (field.Type == TType::I32) {
                _build = iprot.ReadI32Async(token);
                isset.build = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 7:
            // The type must match exactly: an I32 under number 7 is skipped, not widened.
            if (field.Type == TType::I64) {
                _installTime = iprot.ReadI64Async(token);
                isset.installTime = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 8:
            if (field.Type == TType::String) {
                _deviceModel = iprot.ReadStringAsync(token);
                isset.deviceModel = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 9:
            if (field.Type == TType::String) {
                _osVersion = iprot.ReadStringAsync(token);
                isset.osVersion = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        default:
            // Numbers outside 1 to 9 are passed over, so a peer that sends further fields can
            // still be read.
            TProtocolUtil::SkipAsync(iprot, field.Type, token);
            break;
        }
        // Runs for taken and skipped fields alike, since the breaks above leave only the switch.
        iprot.ReadFieldEndAsync(token);
    }
    iprot.ReadStructEndAsync(token);
}

// Writes present fields in number order, though the reader does not depend on that order. The
// record itself is not changed.
void SessionProperties::WriteAsync(TProtocol& oprot, const std::stop_token& token) const {
    TProtocolDepthScope depth(oprot);
    oprot.WriteStructBeginAsync(STRUCT, token);
    // A number has no empty state, so the flag alone decides, and a flagged 0 is sent as well.
    if (isset.os) {
        oprot.WriteFieldBeginAsync(TField{"os", TType::I32, 1}, token);
        oprot.WriteI32Async(static_cast<int32_t>(_os), token);
        oprot.WriteFieldEndAsync(token);
    }
    // Both tests are needed: the flag may be up over a nullopt, and dereferencing that would be
    // undefined. An empty string is a value and is sent.
    if (isset.idfa && _idfa) {
        oprot.WriteFieldBeginAsync(TField{"idfa", TType::String, 2}, token);
        oprot.WriteStringAsync(*_idfa, token);
        oprot.WriteFieldEndAsync(token);
    }
    if (isset.sdkVersion && _sdkVersion) {
        oprot.WriteFieldBeginAsync(TField{"sdkVersion", TType::String, 3}, token);
        oprot.WriteStringAsync(*_sdkVersion, token);
        oprot.WriteFieldEndAsync(token);
    }
    if (isset.appVersion && _appVersion) {
        oprot.WriteFieldBeginAsync(TField{"appVersion", TType::String, 4}, token);
        oprot.WriteStringAsync(*_appVersion, token);
        oprot.WriteFieldEndAsync(token);
    }
    if (isset.bundleID && _bundleID) {
        oprot.WriteFieldBeginAsync(TField{"bundleID", TType::String, 5}, token);
        oprot.WriteStringAsync(*_bundleID, token);
        oprot.WriteFieldEndAsync(token);
    }
    // Number 6 goes out as I32 and number 7 below as I64, the types the reader asks for.
    if (isset.build) {
        oprot.WriteFieldBeginAsync(TField{"build", TType::I32, 6}, token);
        oprot.WriteI32Async(_build, token);
        oprot.WriteFieldEndAsync(token);
    }
    if (isset.installTime) {
        oprot.WriteFieldBeginAsync(TField{"installTime", TType::I64, 7}, token);
        oprot.WriteI64Async(_installTime, token);
        oprot.WriteFieldEndAsync(token);
    }
    if (isset.deviceModel && _deviceModel) {
        oprot.WriteFieldBeginAsync(TField{"deviceModel", TType::String, 8}, token);
        oprot.WriteStringAsync(*_deviceModel, token);
        oprot.WriteFieldEndAsync(token);
    }
    if (isset.osVersion && _osVersion) {
        oprot.WriteFieldBeginAsync(TField{"osVersion", TType::String, 9}, token);
        oprot.WriteStringAsync(*_osVersion, token);
        oprot.WriteFieldEndAsync(token);
    }
    // Written even when no field was, because the reader's loop ends only at this marker.
    oprot.WriteFieldStopAsync(token);
    oprot.WriteStructEndAsync(token);
}

// Shows the same fields under the same conditions and in the same order as WriteAsync, so the text
// tells what would be sent.
std::string SessionProperties::ToString() const {
    RecordIO::TextForm text("SessionProperties");
    if (isset.os) {
        // The namespace must be named: inside this method a plain ToString finds the member, which
        // hides the enumeration overloads.
        text.Add("Os", VQClient::ToString(_os));
    }
    if (isset.idfa && _idfa) {
        text.Add("Idfa", *_idfa);
    }
    if (isset.sdkVersion && _sdkVersion) {
        text.Add("SdkVersion", *_sdkVersion);
    }
    if (isset.appVersion && _appVersion) {
        text.Add("AppVersion", *_appVersion);
    }
    if (isset.bundleID && _bundleID) {
        text.Add("BundleID", *_bundleID);
    }
    if (isset.build) {
        text.Add("Build", std::to_string(_build));
    }
    if (isset.installTime) {
        text.Add("InstallTime", std::to_string(_installTime));
    }
    if (isset.deviceModel && _deviceModel) {
        text.Add("DeviceModel", *_deviceModel);
    }
    if (isset.osVersion && _osVersion) {
        text.Add("OsVersion", *_osVersion);
    }
    return text.Finish();
}

// Two records are equal when the same fields are flagged and those fields hold equal values.
bool SessionProperties::operator==(const SessionProperties& other) const {
    // Must come first, as the tests below look only at this side's flags.
    if (!(isset == other.isset)) {
        return false;
    }
    // An unflagged field passes whatever it holds: with only os flagged on both sides, equal os
    // values are enough even if _build is 3 here and 5 there. Flagged strings are compared as
    // optionals, so two nullopts match, while nullopt and an empty string do not.
    return (!isset.os || _os == other._os) && (!isset.idfa || _idfa == other._idfa) &&
           (!isset.sdkVersion || _sdkVersion == other._sdkVersion) &&
           (!isset.appVersion || _appVersion == other._appVersion) &&
           (!isset.bundleID || _bundleID == other._bundleID) && (!isset.build || _build == other._build) &&
           (!isset.installTime || _installTime == other._installTime) &&
           (!isset.deviceModel || _deviceModel == other._deviceModel) &&
           (!isset.osVersion || _osVersion == other._osVersion);
}

} // namespace Solvo::Platform::VQClient
