/*
 * Holds one analytics event in memory and describes it to the Record base, which does the reading,
 * writing, printing and comparing. A setter stores through Assign, and Record later walks the
 * table from Fields(), using the member pointers in it to reach a value and its flag. Reading a
 * message raises the same flags as the setters do, so a received event and a locally built one are
 * treated alike.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/rpc/OrderedTextMap.h"
#include "platform/rpc/Record.h"

namespace Solvo::Platform::VQClient {

// One analytics event as the backend stores it.
// Setting a field sets its presence flag; only flagged fields with a value travel.
class AnalyticsEvent : public Record<AnalyticsEvent> {
public:
    // A plain number or bool has no empty state, so only its flag tells a timestamp set to 0 from
    // one never set.
    struct Isset {
        bool name = false;
        bool timestamp = false;
        bool data = false;
        bool replay_id = false;
        bool gameSessionID = false;
        bool isOffline = false;
        bool operator==(const Isset&) const = default;
    };

    Isset isset;

    const std::string& Name() const { return ValueOf(_name); }
    void SetName(std::optional<std::string> value) { Assign(_name, isset.name, std::move(value)); }
    int64_t Timestamp() const { return _timestamp; }
    void SetTimestamp(int64_t value) { Assign(_timestamp, isset.timestamp, value); }
    // In the order the entries were added, on the wire too.
    const OrderedTextMap& Data() const { return ValueOf(_data); }
    // An empty map still travels, because a value is present; std::nullopt raises the flag but
    // leaves nothing to write.
    void SetData(std::optional<OrderedTextMap> value) { Assign(_data, isset.data, std::move(value)); }
    const std::string& Replay_id() const { return ValueOf(_replay_id); }
    void SetReplay_id(std::optional<std::string> value) { Assign(_replay_id, isset.replay_id, std::move(value)); }
    int64_t GameSessionID() const { return _gameSessionID; }
    void SetGameSessionID(int64_t value) { Assign(_gameSessionID, isset.gameSessionID, value); }
    bool IsOffline() const { return _isOffline; }
    void SetIsOffline(bool value) { Assign(_isOffline, isset.isOffline, value); }

private:
    friend class Record<AnalyticsEvent>;
    // Fields are written in table order, while reading matches on id and type: an I64 with id 2
    // lands in _timestamp, a String with id 2 is skipped. A new field needs a flag, a member and
    // an entry here.
    static constexpr auto Fields() {
        using enum Thrift::Protocol::TType;
        return Schema{"AnalyticsEvent",
                      Field<String>(1, "name", &AnalyticsEvent::_name, &Isset::name),
                      Field<I64>(2, "timestamp", &AnalyticsEvent::_timestamp, &Isset::timestamp),
                      Field<Map>(3, "data", &AnalyticsEvent::_data, &Isset::data),
                      Field<String>(4, "replay_id", &AnalyticsEvent::_replay_id, &Isset::replay_id),
                      Field<I64>(5, "gameSessionID", &AnalyticsEvent::_gameSessionID, &Isset::gameSessionID),
                      Field<Bool>(6, "isOffline", &AnalyticsEvent::_isOffline, &Isset::isOffline)};
    }

    std::optional<std::string> _name;
    int64_t _timestamp = 0;
    std::optional<OrderedTextMap> _data;
    std::optional<std::string> _replay_id;
    int64_t _gameSessionID = 0;
    bool _isOffline = false;
};

} // namespace Solvo::Platform::VQClient
