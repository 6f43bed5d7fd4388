/*
 * Reads, writes, prints and compares an analytics event as a Thrift struct. Every field has a flag
 * in isset: reading a field raises it, and writing, printing and comparing consult it. The field
 * ids and wire types appear in both ReadAsync and WriteAsync and must stay the same in the two, or
 * the reader will skip what the writer sent.
 */
#include "platform/rpc/AnalyticsEvent.h"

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

const TStruct STRUCT{"AnalyticsEvent"};

} // namespace

// An unset name and a null one both read as the shared empty text, so callers always get a valid
// reference but can't tell the two cases apart.
const std::string& AnalyticsEvent::Name() const { return _name ? *_name : RecordIO::EmptyText(); }

void AnalyticsEvent::SetName(std::optional<std::string> value) {
    _name = std::move(value);
    // The flag is raised even for a null value. After SetName(std::nullopt) the name counts as
    // set, yet WriteAsync leaves field 1 out, and the event differs from one whose name was never
    // set.
    isset.name = true;
}

const OrderedTextMap& AnalyticsEvent::Data() const { return _data ? *_data : RecordIO::EmptyOrderedTextMap(); }

// An empty map is not the same as null here: it is still written as field 3, while null is left
// out.
void AnalyticsEvent::SetData(std::optional<OrderedTextMap> value) {
    _data = std::move(value);
    isset.data = true;
}

const std::string& AnalyticsEvent::Replay_id() const { return _replay_id ? *_replay_id : RecordIO::EmptyText(); }

void AnalyticsEvent::SetReplay_id(std::optional<std::string> value) {
    _replay_id = std::move(value);
    isset.replay_id = true;
}

// Fields are accepted in whatever order they arrive, and a repeated one overwrites the earlier
// value. Nothing is cleared first, so a field missing from the input keeps what the object already
// held; read into a fresh object to avoid mixing two events.
void AnalyticsEvent::ReadAsync(TProtocol& iprot, const std::stop_token& token) {
    TProtocolDepthScope depth(iprot);
    iprot.ReadStructBeginAsync(token);
    for (;;) {
        const TField field = iprot.ReadFieldBeginAsync(token);
        if (field.Type == TType::Stop) {
            // The stop marker has no value and no field end, so the loop is left before
            // ReadFieldEndAsync.
            break;
        }
        switch (field.ID) {
        case 1:
            if (field.Type == TType::String) {
                _name = iprot.ReadStringAsync(token);
                isset.name = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 2:
            if (field.Type == TType::I64) {
                _timestamp = iprot.ReadI64Async(token);
                isset.timestamp = true;
            } else {
                // A value of the wrong type must still be consumed, or the next field header would
                // be read from the middle of it. If field 2 arrives as a string, its bytes are
                // skipped and the timestamp stays as it was.
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 3:
            if (field.Type == TType::Map) {
                _data = RecordIO::ReadOrderedTextMap(iprot, token);
                isset.data = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 4:
            if (field.Type == TType::String) {
                _replay_id = iprot.ReadStringAsync(token);
                isset.replay_id = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 5:
            if (field.Type == TType::I64) {
                _gameSessionID = iprot.ReadI64Async(token);
                isset.gameSessionID = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 6:
            if (field.Type == TType::Bool) {
                _isOffline = iprot.ReadBoolAsync(token);
                isset.isOffline = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        default:
            // Unknown ids, such as 7, are skipped by their wire type, so a sender may add fields
            // without breaking this reader.
            TProtocolUtil::SkipAsync(iprot, field.Type, token);
            break;
        }
        iprot.ReadFieldEndAsync(token);
    }
    iprot.ReadStructEndAsync(token);
}

void AnalyticsEvent::WriteAsync(TProtocol& oprot, const std::stop_token& token) const {
    TProtocolDepthScope depth(oprot);
    oprot.WriteStructBeginAsync(STRUCT, token);
    // Both tests are needed: the flag says the field was set, and the pointer-like check keeps a
    // null from being dereferenced.
    if (isset.name && _name) {
        oprot.WriteFieldBeginAsync(TField{"name", TType::String, 1}, token);
        oprot.WriteStringAsync(*_name, token);
        oprot.WriteFieldEndAsync(token);
    }
    // Plain numbers have no null state, so the flag alone decides, and a timestamp of 0 is written
    // when its flag is raised.
    if (isset.timestamp) {
        oprot.WriteFieldBeginAsync(TField{"timestamp", TType::I64, 2}, token);
        oprot.WriteI64Async(_timestamp, token);
        oprot.WriteFieldEndAsync(token);
    }
    if (isset.data && _data) {
        oprot.WriteFieldBeginAsync(TField{"data", TType::Map, 3}, token);
        RecordIO::WriteTextMap(oprot, *_data, token);
        oprot.WriteFieldEndAsync(token);
    }
    if (isset.replay_id && _replay_id) {
        oprot.WriteFieldBeginAsync(TField{"replay_id", TType::String, 4}, token);
        oprot.WriteStringAsync(*_replay_id, token);
        oprot.WriteFieldEndAsync(token);
    }
    if (isset.gameSessionID) {
        oprot.WriteFieldBeginAsync(TField{"gameSessionID", TType::I64, 5}, token);
        oprot.WriteI64Async(_gameSessionID, token);
        oprot.WriteFieldEndAsync(token);
    }
    if (isset.isOffline) {
        oprot.WriteFieldBeginAsync(TField{"isOffline", TType::Bool, 6}, token);
        oprot.WriteBoolAsync(_isOffline, token);
        oprot.WriteFieldEndAsync(token);
    }
    // Written even when no field was, because the reader's loop ends only at this marker.
    oprot.WriteFieldStopAsync(token);
    oprot.WriteStructEndAsync(token);
}

// Uses the same conditions as WriteAsync, so the text shows just the fields that would be sent.
std::string AnalyticsEvent::ToString() const {
    RecordIO::TextForm text("AnalyticsEvent");
    if (isset.name && _name) {
        text.Add("Name", *_name);
    }
    if (isset.timestamp) {
        text.Add("Timestamp", std::to_string(_timestamp));
    }
    if (isset.data && _data) {
        text.Add("Data", RecordIO::MapText(*_data));
    }
    if (isset.replay_id && _replay_id) {
        text.Add("Replay_id", *_replay_id);
    }
    if (isset.gameSessionID) {
        text.Add("GameSessionID", std::to_string(_gameSessionID));
    }
    if (isset.isOffline) {
        text.Add("IsOffline", RecordIO::BoolText(_isOffline));
    }
    return text.Finish();
}

bool AnalyticsEvent::operator==(const AnalyticsEvent& other) const {
    // The flags are compared first, so below it is enough to test this side's. A value whose flag
    // is down is ignored: two events without a timestamp flag are equal even if their stored
    // numbers differ.
    if (!(isset == other.isset)) {
        return false;
    }
    return (!isset.name || _name == other._name) && (!isset.timestamp || _timestamp == other._timestamp) &&
           (!isset.data || _data == other._data) && (!isset.replay_id || _replay_id == other._replay_id) &&
           (!isset.gameSessionID || _gameSessionID == other._gameSessionID) &&
           (!isset.isOffline || _isOffline == other._isOffline);
}

} // namespace Solvo::Platform::VQClient
