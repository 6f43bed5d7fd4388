#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/rpc/OrderedTextMap.h"
#include "platform/rpc/TProtocol.h"

namespace Solvo::Platform::VQClient {

// One analytics event as the backend stores it.
// Setting a field sets its presence flag; only flagged fields with a value travel.
class AnalyticsEvent {
public:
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

    const std::string& Name() const;
    void SetName(std::optional<std::string> value);
    int64_t Timestamp() const { return _timestamp; }
    void SetTimestamp(int64_t value) {
        _timestamp = value;
        isset.timestamp = true;
    }
    // In the order the entries were added, on the wire too.
    const OrderedTextMap& Data() const;
    void SetData(std::optional<OrderedTextMap> value);
    const std::string& Replay_id() const;
    void SetReplay_id(std::optional<std::string> value);
    int64_t GameSessionID() const { return _gameSessionID; }
    void SetGameSessionID(int64_t value) {
        _gameSessionID = value;
        isset.gameSessionID = true;
    }
    bool IsOffline() const { return _isOffline; }
    void SetIsOffline(bool value) {
        _isOffline = value;
        isset.isOffline = true;
    }

    void ReadAsync(Thrift::Protocol::TProtocol& iprot, const std::stop_token& token);
    void WriteAsync(Thrift::Protocol::TProtocol& oprot, const std::stop_token& token) const;
    std::string ToString() const;
    bool operator==(const AnalyticsEvent& other) const;

private:
    std::optional<std::string> _name;
    int64_t _timestamp = 0;
    std::optional<OrderedTextMap> _data;
    std::optional<std::string> _replay_id;
    int64_t _gameSessionID = 0;
    bool _isOffline = false;
};

} // namespace Solvo::Platform::VQClient
