#include "sdk/analytics/SolvoAnalytic.h"

#include <atomic>
#include <map>
#include <random>

#include "engine/core/Uuid.h"
#include "platform/client/SolvoPlatformClient.h"
#include "sdk/analytics/CommonParameters.h"
#include "sdk/analytics/EventKeys.h"
#include "sdk/analytics/VeyraAnalytics.h"
#include "sdk/core/VQLogger.h"

namespace VeyraSDK::Scripts::Analytics {

using Solvo::Platform::HandlerPtr;
using Solvo::Platform::RequestStatus;
using Solvo::Platform::TrackAnalyticsEventsRequestHandler;
using Solvo::Platform::VQClient::AnalyticsEvent;

// What the client's loop threads touch too; it outlives the sink while one of its handlers still runs.
struct SolvoAnalytic::State {
    explicit State(SdkLogger& logger) : logger(logger) {}

    SdkLogger& logger;
    std::shared_ptr<AnalyticsQueueStore> store;
    std::atomic<bool> initialized{false};

    std::mutex lock; // the queue's: every read or change of the fields below
    std::deque<AnalyticsEvent> queue;
    std::unordered_set<std::string> queuedIds;
    std::unordered_set<std::string> inFlight;
    size_t sent = 0;
    size_t acknowledged = 0;
    size_t droppedUnreported = 0;

    void Log(const std::string& text) { logger.Log(LOG_TAG, text); }

    void ReportDropsLocked() {
        if (droppedUnreported == 0) return;
        logger.LogWarning(LOG_TAG, "Analytics queue is full (" + std::to_string(store ? store->Capacity() : 0) +
                                       " events): the " + std::to_string(droppedUnreported) + " oldest were dropped");
        droppedUnreported = 0;
    }

    void OnRequestSucceeded(HandlerPtr handler) {
        auto* track = dynamic_cast<TrackAnalyticsEventsRequestHandler*>(handler.get());
        if (track == nullptr) return;
        std::lock_guard guard(lock);
        if (track->Status() != RequestStatus::SuccessCompleted) {
            logger.LogError(LOG_TAG, "Analytic event Failed with Status:" + std::string(ToString(track->Status())));
            return;
        }
        std::vector<std::string> ids;
        for (const AnalyticsEvent& e : track->AnalyticsEvents()) {
            Log("Removing analytic event with name:" + e.Name() + ", because event successfully sended");
            ids.push_back(e.Replay_id());
            inFlight.erase(e.Replay_id());
        }
        acknowledged += ids.size();
        if (store) store->Remove(ids);
    }

    void OnRequestFailed(HandlerPtr handler) {
        auto* track = dynamic_cast<TrackAnalyticsEventsRequestHandler*>(handler.get());
        if (track == nullptr) return;
        std::lock_guard guard(lock);
        logger.LogError(LOG_TAG,
                        "Analytic event/s Request Failed with Status:" + std::string(ToString(track->Status())));
        // The client sends a kept request again by itself; taking its events back too would send them twice.
        if (track->WillBeRetried()) return;
        const std::vector<AnalyticsEvent>& events = track->AnalyticsEvents();
        // Back ahead of what waits, so the events keep their order.
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            inFlight.erase(it->Replay_id());
            if (queuedIds.insert(it->Replay_id()).second) queue.push_front(*it);
        }
    }
};

SolvoAnalytic::SolvoAnalytic(VeyraAnalytics& analytics, SolvoAnalyticOptions options)
    : _analytics(analytics),
      _client(options.client ? *options.client : Solvo::Platform::SolvoPlatformClient::Instance()),
      _state(std::make_shared<State>(analytics.Logger())) {
    _state->store = std::move(options.store);
    _isOffline = std::move(options.isOffline);
    _isVeyraActive = std::move(options.isVeyraActive);
    _newReplayId = std::move(options.newReplayId);
    if (!_newReplayId) {
        auto random = std::make_shared<std::mt19937_64>(std::random_device{}());
        _newReplayId = [random] { return engine::NewUuidV4(*random); };
    }
    // What an earlier run accepted and the backend never acknowledged goes first.
    if (_state->store) {
        for (AnalyticsEvent& e : _state->store->LoadAll()) {
            if (_state->queuedIds.insert(e.Replay_id()).second) _state->queue.push_back(std::move(e));
        }
        if (!_state->queue.empty()) {
            _state->Log(std::to_string(_state->queue.size()) + " stored event(s) from an earlier run wait to be sent");
        }
    }
}

SolvoAnalytic::~SolvoAnalytic() {
    _client.RequestSucceededEvent.Remove(_state.get());
    _client.RequestFailedEvent.Remove(_state.get());
    std::lock_guard guard(_state->lock);
    _state->ReportDropsLocked();
}

bool SolvoAnalytic::IsInitialized() const { return _state->initialized.load(); }

void SolvoAnalytic::Init() {
    if (!_subscribed) {
        std::shared_ptr<State> state = _state;
        _client.RequestSucceededEvent.Add(state.get(), [state](HandlerPtr h) { state->OnRequestSucceeded(h); });
        _client.RequestFailedEvent.Add(state.get(), [state](HandlerPtr h) { state->OnRequestFailed(h); });
        _subscribed = true;
    }
    _state->initialized.store(true);
    SendStoredEvents();
    _state->Log("Initialized");
}

void SolvoAnalytic::Dispose() {
    _state->initialized.store(false);
    std::lock_guard guard(_state->lock);
    _state->ReportDropsLocked();
}

void SolvoAnalytic::SendEvent(const std::string& name, const EventParameters& parameters) {
    AnalyticsEvent event;
    event.SetName(name);
    std::map<std::string, std::string> data;
    for (const auto& [key, value] : parameters.Entries())
        data.emplace(key, value);
    event.SetData(std::move(data));
    event.SetTimestamp(_client.ServerTimeMs());
    event.SetReplay_id(_newReplayId());
    event.SetIsOffline(_isOffline ? _isOffline() : false);
    {
        std::lock_guard guard(_state->lock);
        if (_state->queuedIds.count(event.Replay_id()) != 0) {
            for (const AnalyticsEvent& queued : _state->queue) {
                if (queued == event) {
                    _state->logger.LogWarning(LOG_TAG, "Replay_id:" + event.Replay_id() + " already pending");
                    return;
                }
            }
        }
        if (_state->store) {
            bool written = false;
            const std::vector<std::string> dropped = _state->store->Add(event, &written);
            if (!dropped.empty()) {
                std::unordered_set<std::string> gone(dropped.begin(), dropped.end());
                std::erase_if(_state->queue, [&](const AnalyticsEvent& e) { return gone.count(e.Replay_id()) != 0; });
                for (const std::string& id : dropped)
                    _state->queuedIds.erase(id);
                _state->droppedUnreported += dropped.size();
            }
        }
        _state->queuedIds.insert(event.Replay_id());
        _state->queue.push_back(std::move(event));
    }
    if (!_state->initialized.load()) {
        _state->Log("Veyra SDK is not initialized yet, storing events to send when SDK initializes");
    } else if (_client.Initialized()) {
        SendStoredEvents();
    } else {
        _state->Log("Solvo Platform not initialized yet, storing events to send when Platform initializes");
    }
}

void SolvoAnalytic::SendStoredEvents() {
    std::vector<AnalyticsEvent> list;
    {
        std::lock_guard guard(_state->lock);
        _state->ReportDropsLocked();
        if (_state->queue.empty()) return;
        const SessionData* session = _analytics.CurrentSession();
        list.reserve(_state->queue.size());
        for (AnalyticsEvent& e : _state->queue) {
            if (session) e.SetGameSessionID(session->Id());
            _state->Log("Sending An Event With Name:" + e.Name());
            _state->inFlight.insert(e.Replay_id());
            list.push_back(std::move(e));
        }
        _state->queue.clear();
        _state->queuedIds.clear();
        _state->sent += list.size();
    }
    // Outside the queue's lock: the client takes its own, and its loop may report a result meanwhile.
    _client.TrackAnalyticsEvent(list);
}

void SolvoAnalytic::SendSessionEvent(const char* name, const char* timeKey) {
    const SessionData* session = _analytics.CurrentSession();
    if (session == nullptr) return; // no session before the controller's Init
    EventParameters p;
    p.Add("session_id", std::to_string(session->Id()));
    const bool started = std::string_view(name) == EventKeys::SESSION_STARTED_KEY;
    p.Add(timeKey, std::to_string(started ? session->SessionStartTime() : _analytics.ServerTimeMs()));
    if (!started) p.Add("session_length", std::to_string(_analytics.ServerTimeMs() - session->SessionStartTime()));
    if (std::string_view(name) == EventKeys::SESSION_ENDED_KEY) {
        CommonParameters::AddWalletKeys(_analytics, p);
        p.Add("sdk_active", (!_isVeyraActive || _isVeyraActive()) ? "True" : "False");
        CommonParameters::AddTokenAddress(_analytics, p);
        CommonParameters::AddPlayTime(_analytics, p);
    } else {
        CommonParameters::AddAll(_analytics, p);
    }
    SendEvent(name, p);
}

void SolvoAnalytic::SendSessionStartedEvent() {
    SendSessionEvent(EventKeys::SESSION_STARTED_KEY, "session_start_time");
}
void SolvoAnalytic::SendSessionPausedEvent() { SendSessionEvent(EventKeys::SESSION_PAUSED_KEY, "session_pause_time"); }
void SolvoAnalytic::SendSessionContinuedEvent() {
    SendSessionEvent(EventKeys::SESSION_CONTINUED_KEY, "session_continue_time");
}
void SolvoAnalytic::SendSessionEndedEvent() { SendSessionEvent(EventKeys::SESSION_ENDED_KEY, "session_end_time"); }

void SolvoAnalytic::SendLevelStartedEvent(const EventParameters& parameters) {
    SendEvent(EventKeys::LEVEL_STARTED_KEY, parameters);
}
void SolvoAnalytic::SendLevelFailedEvent(const EventParameters& parameters) {
    SendEvent(EventKeys::LEVEL_FAILED_KEY, parameters);
}
void SolvoAnalytic::SendLevelCompletedEvent(const EventParameters& parameters) {
    SendEvent(EventKeys::LEVEL_COMPLETED_KEY, parameters);
}
void SolvoAnalytic::SendCustomEvent(const std::string& eventName, const EventParameters& parameters) {
    SendEvent(eventName, parameters);
}

void SolvoAnalytic::SendWalletConnectedEvent(const std::string& walletAddress) {
    EventParameters p{{"wallet_address", walletAddress}};
    CommonParameters::AddTokenAddress(_analytics, p);
    SendEvent(EventKeys::WALLET_CONNECTED_KEY, p);
}
void SolvoAnalytic::SendWalletDisconnectedEvent(const std::string& walletAddress) {
    EventParameters p{{"wallet_address", walletAddress}};
    CommonParameters::AddTokenAddress(_analytics, p);
    SendEvent(EventKeys::WALLET_DISCONNECTED_KEY, p);
}

size_t SolvoAnalytic::Sent() const {
    std::lock_guard guard(_state->lock);
    return _state->sent;
}

size_t SolvoAnalytic::Acknowledged() const {
    std::lock_guard guard(_state->lock);
    return _state->acknowledged;
}

size_t SolvoAnalytic::Queued() const {
    std::lock_guard guard(_state->lock);
    return _state->queue.size();
}

size_t SolvoAnalytic::Pending() const {
    if (_state->store) return _state->store->Count();
    std::lock_guard guard(_state->lock);
    return _state->queue.size() + _state->inFlight.size();
}

} // namespace VeyraSDK::Scripts::Analytics
