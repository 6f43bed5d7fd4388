/*
 * Turns analytics calls into cloud service events, all passing through one in-memory queue. The
 * public send methods build a parameter list and give it to SendEvent, which appends it and, once
 * Init has run, drains the queue at once through SendStoredEvents. Before Init the events only
 * wait. Init describes the user and the versions to the service first, then sends the backlog.
 * After Dispose new events are refused until Init runs again.
 */
#include "sdk/analytics/CloudAnalytic.h"

#include "sdk/analytics/EventKeys.h"
#include "sdk/analytics/VeyraAnalytics.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraVersion.h"

namespace VeyraSDK::Scripts::Analytics {

CloudAnalytic::CloudAnalytic(VeyraAnalytics& analytics, CloudAnalyticOptions options)
    : _analytics(analytics),
      _options(std::move(options)) {}

void CloudAnalytic::Init() {
    if (_options.service) {
        // The id is read once, here: this sink passes on a later login only when Init runs again.
        // Without a userId callback the service is given no id at all.
        _options.service->SetUserId(_options.userId ? std::optional<std::string>(_options.userId()) : std::nullopt);
        _options.service->SetUserProperty("veyra_version", VeyraVersion::VEYRA_VERSION);
        _options.service->SetUserProperty("veyra_app_version", _options.appVersion);
    }
    _isInitialized = true;
    _off = false;
    // Comes after the user id and the properties, so the service already has them when the first
    // waiting event is logged.
    SendStoredEvents();
    _analytics.Logger().Log(LOG_TAG, "Initialized");
}

void CloudAnalytic::SendEvent(std::string name, std::optional<std::vector<engine::CloudParameter>> parameters) {
    if (_off) {
        _analytics.Logger().Log(LOG_TAG, "Veyra SDK is off, event not accepted: " + name);
        return;
    }
    // Queued even when it can be sent right away, so a new event never overtakes one that still
    // waits.
    _analyticsEvents.push_back({std::move(name), std::move(parameters)});
    if (_isInitialized) {
        SendStoredEvents();
    } else {
        _analytics.Logger().Log(LOG_TAG,
                                "Veyra SDK is not initialized yet, storing events to send when SDK initializes");
    }
}

void CloudAnalytic::SendStoredEvents() {
    while (!_analyticsEvents.empty()) {
        const EventArgs& e = _analyticsEvents.front();
        // Without a service the event is still logged and taken off the queue, so the queue does
        // not grow once the sink is initialised.
        if (_options.service) {
            if (e.Parameters) {
                _options.service->LogEvent(e.EventId, *e.Parameters);
            } else {
                _options.service->LogEvent(e.EventId);
            }
        }
        _analytics.Logger().Log(LOG_TAG, "Sending An Event With Id:" + e.EventId);
        // Popped last: e refers to the front element, and its id is still needed for the log line
        // above.
        _analyticsEvents.pop_front();
    }
}

std::vector<engine::CloudParameter> CloudAnalytic::FromMap(const EventParameters& parameters) {
    std::vector<engine::CloudParameter> out;
    out.reserve(parameters.Size());
    for (const auto& [name, value] : parameters.Entries())
        out.push_back({name, value});
    return out;
}

// With a start at 1000 and a pause at 61000 the pause event carries its time as the text "61000"
// and session_length as the integer 60000. The start event takes its time from the session itself
// and has no length.
void CloudAnalytic::SendSessionEvent(const char* name, const char* timeKey, bool withLength) {
    const SessionData* session = _analytics.CurrentSession();
    if (session == nullptr) return; // no session before the controller's Init
    std::vector<engine::CloudParameter> p;
    p.push_back({"session_id", std::to_string(session->Id())});
    const int64_t now = withLength ? _analytics.ServerTimeMs() : session->SessionStartTime();
    p.push_back({timeKey, std::to_string(now)});
    if (withLength) p.push_back({"session_length", int64_t(_analytics.ServerTimeMs() - session->SessionStartTime())});
    SendEvent(name, std::move(p));
}

void CloudAnalytic::SendSessionStartedEvent() {
    SendSessionEvent(EventKeys::SESSION_STARTED_KEY, "session_start_time", false);
}
void CloudAnalytic::SendSessionPausedEvent() {
    SendSessionEvent(EventKeys::SESSION_PAUSED_KEY, "session_pause_time", true);
}
void CloudAnalytic::SendSessionContinuedEvent() {
    SendSessionEvent(EventKeys::SESSION_CONTINUED_KEY, "session_continue_time", true);
}
void CloudAnalytic::SendSessionEndedEvent() {
    // Goes through the queue first, so the flush below covers the end event too.
    SendSessionEvent(EventKeys::SESSION_ENDED_KEY, "session_end_time", true);
    // The end of a session may be the end of the process: what waits goes now.
    if (_isInitialized && _options.service) _options.service->Flush();
}

void CloudAnalytic::SendLevelStartedEvent(const EventParameters& parameters) {
    SendEvent(EventKeys::LEVEL_STARTED_KEY, FromMap(parameters));
}
void CloudAnalytic::SendLevelFailedEvent(const EventParameters& parameters) {
    SendEvent(EventKeys::LEVEL_FAILED_KEY, FromMap(parameters));
}
void CloudAnalytic::SendLevelCompletedEvent(const EventParameters& parameters) {
    SendEvent(EventKeys::LEVEL_COMPLETED_KEY, FromMap(parameters));
}
void CloudAnalytic::SendCustomEvent(const std::string& eventName, const EventParameters& parameters) {
    SendEvent(eventName, FromMap(parameters));
}
void CloudAnalytic::SendWalletConnectedEvent(const std::string& walletAddress) {
    SendEvent(EventKeys::WALLET_CONNECTED_KEY, std::vector<engine::CloudParameter>{{"wallet_address", walletAddress}});
}
void CloudAnalytic::SendWalletDisconnectedEvent(const std::string& walletAddress) {
    SendEvent(EventKeys::WALLET_DISCONNECTED_KEY,
              std::vector<engine::CloudParameter>{{"wallet_address", walletAddress}});
}

} // namespace VeyraSDK::Scripts::Analytics
