#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/services/ServiceLog.h"

namespace engine {

class WebClient;

// One event parameter: a text or a 64-bit integer.
struct CloudParameter {
    std::string name;
    std::variant<std::string, int64_t> value;
};

// The cloud analytics client: a user id, user properties, and events by name alone or with
// parameters, sent in batches as one JSON POST to <analyticsUrl>/events. A batch that fails on
// the network or with a server error goes back to the front of the queue and is tried again.
class CloudAnalyticsClient {
public:
    using Clock = std::function<int64_t()>; // milliseconds since 1970-01-01 UTC

    static constexpr size_t MAX_NAME_LENGTH = 100;
    static constexpr size_t MAX_PARAMETERS = 100;
    static constexpr size_t MAX_TEXT_LENGTH = 1024;

    struct Options {
        std::string analyticsUrl;
        std::string appInstanceId;
        Clock clock;
        size_t batchSize = 20;
        double flushIntervalSeconds = 5.0;
        size_t maxQueued = 1000;
        ServiceLog log;
    };

    CloudAnalyticsClient(Options options, WebClient& web);

    void SetUserId(std::optional<std::string> userId);
    void SetUserProperty(const std::string& name, const std::string& value);
    void LogEvent(const std::string& name);
    void LogEvent(const std::string& name, const std::vector<CloudParameter>& parameters);

    // Sends the queued events now (one POST in flight at a time).
    void Flush();
    // Sends when a batch is full or the interval has passed. Frame loop, unscaled delta.
    void Update(double unscaledDeltaSeconds);

    size_t Queued() const { return _queue.size(); }
    bool InFlight() const { return _inFlight > 0; }
    size_t Accepted() const { return _accepted; }

private:
    void OnAnswer(size_t count, bool ok, bool retry, const std::string& error);

    Options _options;
    WebClient& _web;
    std::optional<std::string> _userId;
    std::map<std::string, std::string> _userProperties;
    std::deque<nlohmann::json> _queue;
    std::vector<nlohmann::json> _sending;
    size_t _inFlight = 0;
    size_t _accepted = 0;
    double _sinceFlush = 0.0;
    bool _warnedNoUrl = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace engine
