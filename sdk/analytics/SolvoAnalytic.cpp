/*
 * Delivers analytics events to the platform backend, holding them in the store, or in memory when
 * they could not be written. SendEvent stamps an event, records it and calls State::Send, which
 * hands a limited window of pending events to the client. The client answers through
 * State::OnResult, which removes acknowledged events or makes failed ones pending again, and after
 * a success sends the next window. Init opens sending and Dispose closes it. The frame loop and
 * the client's thread share State, whose lock guards the queues and counters.
 */
#include "sdk/analytics/SolvoAnalytic.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <random>
#include <unordered_set>

#include "engine/core/Uuid.h"
#include "platform/client/SolvoPlatformClient.h"
#include "sdk/analytics/CommonParameters.h"
#include "sdk/analytics/EventKeys.h"
#include "sdk/analytics/VeyraAnalytics.h"
#include "sdk/core/VQLogger.h"

namespace VeyraSDK::Scripts::Analytics {

using Solvo::Platform::RequestStatus;
using Solvo::Platform::TrackOwner;
using Solvo::Platform::TrackResult;
using Solvo::Platform::VQClient::AnalyticsEvent;

// What the client's loop thread touches too; it outlives the sink while one of its requests still runs.
struct SolvoAnalytic::State {
    State(SdkLogger& logger, Solvo::Platform::PlatformClient& client) : logger(logger), client(client) {}

    SdkLogger& logger;
    Solvo::Platform::PlatformClient& client;
    std::shared_ptr<AnalyticsQueueStore> store;
    TrackOwner owner;
    std::atomic<bool> initialized{false};
    std::atomic<bool> off{false};
    std::atomic<int64_t> sessionId{0}; // the frame loop's current session, for events made before there was one

    mutable std::mutex lock; // every field below; held while a window is handed over, so windows keep their order
    std::deque<AnalyticsEvent> unwritten;        // accepted, not durable, not in flight
    // Holds the ids of memory-only events both while they wait in unwritten and while they are in
    // flight; Queued relies on this to tell the two apart.
    std::unordered_set<std::string> volatileIds; // not durable and not acknowledged: at risk
    std::unordered_set<std::string> inFlight;    // handed to the client, not acknowledged
    std::unordered_set<std::string> unremoved;   // acknowledged, still in the file (its removal failed)
    size_t sent = 0;
    size_t acknowledged = 0;
    // Counts every event that was not written and never goes down, unlike volatileIds, which
    // shrinks with each acknowledgement.
    size_t notWritten = 0;
    size_t droppedUnreported = 0;

    void Log(const std::string& text) { logger.Log(LOG_TAG, text); }

    // The caller must hold the lock. The count is reset after the line, so drops gathered between
    // two calls are reported together and only once.
    void ReportDropsLocked() {
        if (droppedUnreported == 0) return;
        logger.LogWarning(LOG_TAG, "Analytics queue is full (" + std::to_string(store ? store->Capacity() : 0) +
                                       " events): the " + std::to_string(droppedUnreported) + " oldest were dropped");
        droppedUnreported = 0;
    }

    // Hands the oldest pending events that are not on their way yet to the client, up to the window.
    void Send() {
        // The lock is not recursive, so Send must not be called by a thread that already holds it.
        std::lock_guard guard(lock);
        ReportDropsLocked();
        if (inFlight.size() >= MAX_IN_FLIGHT) return;
        const size_t room = MAX_IN_FLIGHT - inFlight.size();
        std::vector<AnalyticsEvent> list;
        if (store) {
            // Rows stay in the file until they are removed, so without this filter events in
            // flight would be handed over twice and acknowledged ones sent again.
            list = store->LoadOldest(
                room, [this](const std::string& id) { return inFlight.count(id) != 0 || unremoved.count(id) != 0; });
        }
        // Memory events only fill the room the store left: with a window of 10, 7 in flight and 2
        // stored events loaded, one is taken from here.
        while (list.size() < room && !unwritten.empty()) {
            list.push_back(std::move(unwritten.front()));
            unwritten.pop_front();
        }
        if (list.empty()) return;
        const int64_t session = sessionId.load();
        for (AnalyticsEvent& e : list) {
            // An event that already has a session keeps it. Zero means there has been no session
            // yet, and the field then stays unset.
            if (!e.isset.gameSessionID && session != 0) e.SetGameSessionID(session);
            Log("Sending An Event With Name:" + e.Name());
            inFlight.insert(e.Replay_id());
        }
        // Counts hand-overs, not distinct events: one that failed and is handed over again counts
        // twice.
        sent += list.size();
        // The client never reports while it holds its queue's lock, so holding ours here cannot deadlock.
        client.TrackAnalyticsEvent(list, owner);
    }

    void OnResult(const TrackResult& result) {
        // Decided under the lock but acted on after its release, because Send takes the same lock.
        // It stays false after a failure, so a failed window is not sent again at once but waits
        // for the next Send.
        bool more = false;
        {
            std::lock_guard guard(lock);
            if (result.status == RequestStatus::SuccessCompleted) {
                std::vector<std::string> ids;
                for (const AnalyticsEvent& e : result.events) {
                    Log("Removing analytic event with name:" + e.Name() + ", because event successfully sended");
                    ids.push_back(e.Replay_id());
                    inFlight.erase(e.Replay_id());
                    volatileIds.erase(e.Replay_id());
                }
                // Counted before the leftovers of earlier removals join the list, so an event
                // whose removal is retried is not counted again.
                acknowledged += ids.size();
                if (store) {
                    // Rows whose removal failed before are tried again with every later success.
                    // If this removal fails too, all the ids are remembered, so Send keeps leaving
                    // them out.
                    ids.insert(ids.end(), unremoved.begin(), unremoved.end());
                    if (store->Remove(ids)) {
                        unremoved.clear();
                    } else {
                        unremoved.insert(ids.begin(), ids.end());
                    }
                }
                more = initialized.load() && !off.load();
            } else {
                logger.LogError(LOG_TAG, "Analytic event/s Request Failed with Status:" +
                                             std::string(Solvo::Platform::RequestHandlers::ToString(result.status)));
                // The ids stay in inFlight, so these events keep their place in the window and
                // Send does not hand them over a second time.
                if (result.kept) return; // the client sends it again itself
                // Pending again: the stored ones are read back with the next send, the others go back ahead.
                for (auto it = result.events.rbegin(); it != result.events.rend(); ++it) {
                    inFlight.erase(it->Replay_id());
                    // Walking backwards while pushing to the front keeps the order: for A, B, C
                    // the pushes are C, B, A, and the queue then starts with A, B, C.
                    if (volatileIds.count(it->Replay_id()) != 0) unwritten.push_front(*it);
                }
            }
        }
        // The window moves on.
        if (more) Send();
    }
};

SolvoAnalytic::SolvoAnalytic(VeyraAnalytics& analytics, SolvoAnalyticOptions options)
    : _analytics(analytics),
      _client(options.client ? *options.client : Solvo::Platform::SolvoPlatformClient::Instance()),
      _state(std::make_shared<State>(analytics.Logger(), _client)) {
    _state->store = std::move(options.store);
    // The state holds the owner made from this callback, so a strong pointer here could keep the
    // state alive through itself. A result that arrives after the state is gone is ignored.
    std::weak_ptr<State> weak = _state;
    _state->owner = Solvo::Platform::MakeTrackOwner([weak](const TrackResult& result) {
        if (std::shared_ptr<State> state = weak.lock()) state->OnResult(result);
    });
    _isOffline = std::move(options.isOffline);
    _isVeyraActive = std::move(options.isVeyraActive);
    _newReplayId = std::move(options.newReplayId);
    _notice = std::move(options.notice);
    if (!_newReplayId) {
        // Shared because a std::function can be copied: every copy then advances the same
        // generator instead of repeating its sequence.
        auto random = std::make_shared<std::mt19937_64>(std::random_device{}());
        _newReplayId = [random] { return engine::NewUuidV4(*random); };
    }
    // What an earlier run accepted and the backend never acknowledged goes first; it stays in the file until sent.
    if (_state->store) {
        if (const size_t stored = _state->store->Count(); stored > 0) {
            _state->Log(std::to_string(stored) + " stored event(s) from an earlier run wait to be sent");
        }
    }
}

SolvoAnalytic::~SolvoAnalytic() {
    std::lock_guard guard(_state->lock);
    // Drops that no Send has reported yet would otherwise go unmentioned.
    _state->ReportDropsLocked();
}

bool SolvoAnalytic::IsInitialized() const { return _state->initialized.load(); }

void SolvoAnalytic::Init() {
    _state->off.store(false);
    // Stored before the initialized flag goes up, since from then on a result on the client's
    // thread may call Send, which stamps events with this id.
    if (const SessionData* session = _analytics.CurrentSession()) _state->sessionId.store(session->Id());
    _state->initialized.store(true);
    _state->Send();
    _state->Log("Initialized");
}

void SolvoAnalytic::Dispose() {
    // Switched off: nothing more is accepted; what is stored waits for a later run.
    _state->initialized.store(false);
    // Requests already running are not cancelled. Their results are still handled, but with the
    // flags changed OnResult hands over no further window.
    _state->off.store(true);
    std::lock_guard guard(_state->lock);
    _state->ReportDropsLocked();
}

void SolvoAnalytic::SendEvent(const std::string& name, const EventParameters& parameters) {
    if (_state->off.load()) {
        _state->Log("Veyra SDK is off, event not accepted: " + name);
        return;
    }
    AnalyticsEvent event;
    event.SetName(name);
    Solvo::Platform::VQClient::OrderedTextMap data;
    data.reserve(parameters.Size());
    for (const auto& [key, value] : parameters.Entries())
        data.append_new(key, value); // keys are unique in the parameters already
    event.SetData(std::move(data));
    // Time, replay id and offline state are fixed when the event is made, so one sent much later,
    // even by another run, still describes that moment.
    event.SetTimestamp(_client.ServerTimeMs());
    event.SetReplay_id(_newReplayId());
    event.SetIsOffline(_isOffline ? _isOffline() : false);
    // Without a session the id is left unset, and Send fills it in once one is known.
    if (const SessionData* session = _analytics.CurrentSession()) {
        event.SetGameSessionID(session->Id());
        _state->sessionId.store(session->Id());
    }
    {
        std::lock_guard guard(_state->lock);
        // Memory-only events are unknown to the store, so their ids are checked here; Add reports
        // the ids it has stored itself.
        bool duplicate = _state->volatileIds.count(event.Replay_id()) != 0;
        bool written = false;
        if (!duplicate && _state->store) {
            AnalyticsQueueStore::Added added = _state->store->Add(event);
            duplicate = added.duplicate;
            written = added.written;
            // Only counted here; the next Send or Dispose, or the destructor, writes the warning.
            _state->droppedUnreported += added.dropped.size();
        }
        if (duplicate) {
            _state->logger.LogWarning(LOG_TAG, "Replay_id:" + event.Replay_id() + " already pending");
            return;
        }
        if (!written) {
            // Not durable: kept in memory and still sent this run; lost if the run ends first.
            if (_state->store && _state->notWritten == 0) {
                // Given only for the first event that could not be written, as notWritten never
                // returns to zero. A sink made without a store gives no such warning.
                const std::string line = "The analytics queue \"" + _state->store->Path() +
                                         "\" could not be written: events are kept in memory until they are sent "
                                         "and are lost if the game quits first";
                _state->logger.LogWarning(LOG_TAG, line);
                // Runs with the lock held, so the callback must not call SendEvent or the counters
                // of this sink: they would wait for the same lock.
                if (_notice) _notice(line);
            }
            ++_state->notWritten;
            // The id must be taken before the next line moves the event away.
            _state->volatileIds.insert(event.Replay_id());
            _state->unwritten.push_back(std::move(event));
        }
    }
    // The event is already recorded by now, so the branches that only log lose nothing: a later
    // Send picks it up. The lock was released above because Send takes it itself.
    if (!_state->initialized.load()) {
        _state->Log("Veyra SDK is not initialized yet, storing events to send when SDK initializes");
    } else if (_client.Initialized()) {
        _state->Send();
    } else {
        _state->Log("Solvo Platform not initialized yet, storing events to send when Platform initializes");
    }
}

void SolvoAnalytic::SendSessionEvent(const char* name, const char* timeKey) {
    const SessionData* session = _analytics.CurrentSession();
    if (session == nullptr) return; // no session before the controller's Init
    EventParameters p;
    p.Add("session_id", std::to_string(session->Id()));
    // Compares the text, not the pointers. For a session begun at 1000 and paused at 61000, the
    // event carries "61000" as its time and "60000" as session_length, both as text; the start
    // event has no length.
    const bool started = std::string_view(name) == EventKeys::SESSION_STARTED_KEY;
    p.Add(timeKey, std::to_string(started ? session->SessionStartTime() : _analytics.ServerTimeMs()));
    if (!started) p.Add("session_length", std::to_string(_analytics.ServerTimeMs() - session->SessionStartTime()));
    if (std::string_view(name) == EventKeys::SESSION_ENDED_KEY) {
        // The same groups as AddAll, called one by one so that sdk_active comes between the wallet
        // keys and the token address. Without a callback it is reported as "True".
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

size_t SolvoAnalytic::NotWritten() const {
    std::lock_guard guard(_state->lock);
    return _state->notWritten;
}

size_t SolvoAnalytic::AtRisk() const {
    std::lock_guard guard(_state->lock);
    return _state->volatileIds.size();
}

size_t SolvoAnalytic::Queued() const {
    std::lock_guard guard(_state->lock);
    const size_t stored = _state->store ? _state->store->Count() : 0;
    // Every event in unwritten also has its id in volatileIds, so the difference is the number of
    // memory-only events in flight.
    const size_t volatileInFlight = _state->volatileIds.size() - _state->unwritten.size();
    const size_t storedInFlight = _state->inFlight.size() - volatileInFlight + _state->unremoved.size();
    // With 10 stored, 4 in flight, 3 volatile, 2 unwritten and 1 unremoved, one volatile event is
    // in flight, 4 - 1 + 1 = 4 rows are left out, and the result is 6 + 2 = 8. The comparison
    // keeps the unsigned subtraction from wrapping when the store has dropped rows that are in
    // flight.
    return (stored > storedInFlight ? stored - storedInFlight : 0) + _state->unwritten.size();
}

size_t SolvoAnalytic::Pending() const {
    std::lock_guard guard(_state->lock);
    const size_t stored = _state->store ? _state->store->Count() : 0;
    // Unlike Queued this includes events in flight: the same numbers give 10 - 1 + 3 = 12, which
    // is the 8 queued plus the 4 in flight.
    return (stored > _state->unremoved.size() ? stored - _state->unremoved.size() : 0) + _state->volatileIds.size();
}

} // namespace VeyraSDK::Scripts::Analytics
