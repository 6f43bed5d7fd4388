/*
 * Collects analytics events in a bounded queue and posts them as JSON batches. LogEvent checks and
 * queues, Update decides when a batch is due, and Flush moves up to batchSize events into _sending
 * and posts them. OnAnswer then counts them as accepted, puts them back for a retry or drops them.
 * Only one batch is under way at a time, tracked by _inFlight, and Update must be called regularly
 * for events to leave without an explicit Flush.
 */
#include "engine/services/CloudAnalyticsClient.h"

#include <chrono>

#include "engine/services/WebClient.h"

namespace engine {

CloudAnalyticsClient::CloudAnalyticsClient(Options options, WebClient& web) : _options(std::move(options)), _web(web) {
    if (!_options.clock) {
        _options.clock = [] {
            return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count());
        };
    }
    // A batch size of 0 would make Update flush on each call and Flush post batches without
    // events.
    if (_options.batchSize == 0) {
        _options.batchSize = 1;
    }
}

void CloudAnalyticsClient::SetUserId(std::optional<std::string> userId) { _userId = std::move(userId); }

void CloudAnalyticsClient::SetUserProperty(const std::string& name, const std::string& value) {
    if (name.empty() || name.size() > MAX_NAME_LENGTH || value.size() > MAX_TEXT_LENGTH) {
        // The name is cut to the limit so that an overlong one cannot flood the log.
        _options.log.Warning("cloud analytics: user property \"" + name.substr(0, MAX_NAME_LENGTH) +
                             "\" is too long and is dropped");
        return;
    }
    _userProperties[name] = value;
}

void CloudAnalyticsClient::LogEvent(const std::string& name) { LogEvent(name, {}); }

void CloudAnalyticsClient::LogEvent(const std::string& name, const std::vector<CloudParameter>& parameters) {
    // All checks come before the queue is touched, so a refused event never pushes out an older
    // one. One bad parameter drops the whole event.
    if (name.empty() || name.size() > MAX_NAME_LENGTH || parameters.size() > MAX_PARAMETERS) {
        _options.log.Warning("cloud analytics: event \"" + name.substr(0, MAX_NAME_LENGTH) +
                             "\" has a bad name or too many parameters and is dropped");
        return;
    }
    nlohmann::json params = nlohmann::json::object();
    for (const CloudParameter& parameter : parameters) {
        // Null when the value is not text; it is then read as an int64_t below.
        const std::string* text = std::get_if<std::string>(&parameter.value);
        if (parameter.name.empty() || parameter.name.size() > MAX_NAME_LENGTH ||
            (text != nullptr && text->size() > MAX_TEXT_LENGTH)) {
            _options.log.Warning("cloud analytics: event \"" + name + "\" has a bad parameter and is dropped");
            return;
        }
        if (text != nullptr) {
            params[parameter.name] = *text;
        } else {
            params[parameter.name] = std::get<int64_t>(parameter.value);
        }
    }
    // With maxQueued at 100 and 100 events waiting, the oldest goes and the new one brings the
    // count back to 100. Events being sent are in _sending and do not count.
    if (_queue.size() >= _options.maxQueued) {
        _queue.pop_front(); // the oldest gives way
        _options.log.Warning("cloud analytics: queue full, the oldest event is dropped");
    }
    // Stamped when logged, so waiting or a retry does not shift the event's time.
    _queue.push_back({{"name", name}, {"params", std::move(params)}, {"timestampMs", _options.clock()}});
}

void CloudAnalyticsClient::Update(double unscaledDeltaSeconds) {
    _sinceFlush += unscaledDeltaSeconds;
    // With a batch size of 20 and an interval of 30 seconds, 20 events are due at the next Update,
    // while 3 wait until 30 seconds have passed since the last flush.
    if (_queue.size() >= _options.batchSize || (!_queue.empty() && _sinceFlush >= _options.flushIntervalSeconds)) {
        Flush();
    }
}

void CloudAnalyticsClient::Flush() {
    // Reset even when nothing can be sent, so a partial batch waits another full interval.
    _sinceFlush = 0.0;
    if (_inFlight > 0 || _queue.empty()) {
        return;
    }
    if (_options.analyticsUrl.empty()) {
        if (!_warnedNoUrl) {
            _options.log.Warning("cloud analytics: no analytics address is set; events are not sent");
            _warnedNoUrl = true;
        }
        // Without an address these events could not be delivered, so they are not kept.
        _queue.clear();
        return;
    }
    const size_t count = std::min(_queue.size(), _options.batchSize);
    nlohmann::json events = nlohmann::json::array();
    for (size_t i = 0; i < count; ++i) {
        // The originals stay in _sending until the answer comes, because a retry needs them; the
        // request body gets copies.
        _sending.push_back(std::move(_queue.front()));
        _queue.pop_front();
        events.push_back(_sending.back());
    }
    nlohmann::json body = {{"appInstanceId", _options.appInstanceId},
                           {"userId", _userId ? nlohmann::json(*_userId) : nlohmann::json(nullptr)},
                           {"userProperties", _userProperties},
                           {"events", std::move(events)}};
    // Set before posting, so that it is already in place when OnAnswer clears it, however soon the
    // answer comes.
    _inFlight = count;
    std::weak_ptr<bool> alive = _alive;
    _web.Post(_options.analyticsUrl + "/events", body.dump(), "application/json", {},
              [this, alive, count](WebRequest& request) {
                  // The answer may come after this client is gone; the weak pointer shows that
                  // without touching any member through this.
                  if (alive.expired()) {
                      return;
                  }
                  const bool ok = request.Succeeded();
                  // A rejected batch (4xx) stays rejected; anything else may pass later.
                  const bool retry = !ok && !(request.Result() == WebResult::ProtocolError &&
                                              request.ResponseCode() >= 400 && request.ResponseCode() < 500);
                  OnAnswer(count, ok, retry,
                           request.Error() + (request.Text().empty() ? "" : ": " + request.Text().substr(0, 200)));
              });
}

void CloudAnalyticsClient::OnAnswer(size_t count, bool ok, bool retry, const std::string& error) {
    _inFlight = 0;
    if (ok) {
        _accepted += count;
    } else if (retry) {
        _options.log.Warning("cloud analytics: sending " + std::to_string(count) + " events failed (" + error +
                             "); will retry");
        // Walking backwards while pushing to the front restores the order: A, B in _sending and C
        // in the queue become A, B, C.
        for (auto it = _sending.rbegin(); it != _sending.rend(); ++it) {
            _queue.push_front(std::move(*it));
        }
        // New events may have filled the queue during the request. Trimming at the front drops the
        // oldest, which are the returned ones first.
        while (_queue.size() > _options.maxQueued) {
            _queue.pop_front();
        }
    } else {
        // The refused events are dropped with the clear below, so they cannot hold up later
        // batches.
        _options.log.Error("cloud analytics: the collector refused " + std::to_string(count) + " events (" + error +
                           ")");
    }
    _sending.clear();
}

} // namespace engine
