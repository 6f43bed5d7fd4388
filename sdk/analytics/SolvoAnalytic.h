#pragma once
// The backend sink: every analytics call as an AnalyticsEvent (server time stamp, a fresh replay id, the
// offline flag, the session it was made in), and handed to the platform client in batches once the sink is
// initialised and the client is ready. The durable store, when given, is the one record of what is pending: an
// accepted event is on disk before the call returns and leaves only when the backend acknowledged it; a run that
// ends first sends it in a later run with the same replay id and session. Memory holds what is in flight (a
// bounded window, read from the store as it is sent) and what could not be written (kept and sent this run, and
// counted as at risk). The client alone retries a request; each attempt's outcome comes back to this sink, and
// events of a request the client dropped are sent again with the next send. Switched off (Dispose), the sink
// accepts nothing. Events are made on the frame loop; outcomes arrive on the client's request loop; one lock.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/client/PlatformClient.h"
#include "sdk/analytics/AnalyticsQueueStore.h"
#include "sdk/core/IAnalytic.h"

namespace VeyraSDK::Scripts::Analytics {

class VeyraAnalytics;

struct SolvoAnalyticOptions {
    Solvo::Platform::PlatformClient* client = nullptr; // default: the process-wide one
    std::shared_ptr<AnalyticsQueueStore> store;        // none: the queue lives in memory only
    std::function<bool()> isOffline;                   // no internet reachability
    std::function<bool()> isVeyraActive;               // "sdk_active"; default true
    std::function<std::string()> newReplayId;          // default: a random version-4 UUID
    std::function<void(const std::string&)> notice;    // a line the player always sees (the queue cannot be written)
};

class SolvoAnalytic final : public IAnalytic {
public:
    static constexpr const char* LOG_TAG = "SolvoAnalytic";

    SolvoAnalytic(VeyraAnalytics& analytics, SolvoAnalyticOptions options);
    ~SolvoAnalytic() override;

    bool IsInitialized() const override;
    void Init() override;
    void Dispose() override;
    void SendSessionStartedEvent() override;
    void SendSessionPausedEvent() override;
    void SendSessionContinuedEvent() override;
    void SendSessionEndedEvent() override;
    void SendLevelStartedEvent(const EventParameters& parameters) override;
    void SendLevelFailedEvent(const EventParameters& parameters) override;
    void SendLevelCompletedEvent(const EventParameters& parameters) override;
    void SendCustomEvent(const std::string& eventName, const EventParameters& parameters) override;
    void SendWalletConnectedEvent(const std::string& walletAddress) override;
    void SendWalletDisconnectedEvent(const std::string& walletAddress) override;

    // What this run did: events handed to the client, events the backend acknowledged, events not yet
    // acknowledged (in the durable queue when there is one, else queued or in flight).
    size_t Sent() const;
    size_t Acknowledged() const;
    size_t Pending() const;
    size_t Queued() const;
    // Events this run that could not be made durable, and those of them not yet acknowledged (lost at exit).
    size_t NotWritten() const;
    size_t AtRisk() const;
    // The most events handed to the client and not yet acknowledged at one time.
    static constexpr size_t MAX_IN_FLIGHT = 100;

private:
    struct State;
    void SendEvent(const std::string& name, const EventParameters& parameters);
    void SendSessionEvent(const char* name, const char* timeKey);

    VeyraAnalytics& _analytics;
    Solvo::Platform::PlatformClient& _client;
    std::shared_ptr<State> _state;
    std::function<bool()> _isOffline;
    std::function<bool()> _isVeyraActive;
    std::function<std::string()> _newReplayId;
    std::function<void(const std::string&)> _notice;
};

} // namespace VeyraSDK::Scripts::Analytics
