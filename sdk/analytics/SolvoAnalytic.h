#pragma once
// The backend sink: every analytics call as an AnalyticsEvent (server time stamp, a fresh replay id, the
// offline flag), queued, and handed to the platform client in batches once the sink is initialised and the
// client is ready. The queue is durable when a store is given: an accepted event is on disk before the call
// returns and leaves only when the backend acknowledged it; a run that ends first sends it in a later run
// with the same replay id. A failed batch comes back into the queue only when the client will not send it
// again itself, so no event is lost and none is in flight twice. Events are made on the frame loop; the
// client's result events arrive on its request loop; the queue's lock guards both.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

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

private:
    struct State;
    void SendEvent(const std::string& name, const EventParameters& parameters);
    void SendStoredEvents();
    void SendSessionEvent(const char* name, const char* timeKey);

    VeyraAnalytics& _analytics;
    Solvo::Platform::PlatformClient& _client;
    std::shared_ptr<State> _state;
    std::function<bool()> _isOffline;
    std::function<bool()> _isVeyraActive;
    std::function<std::string()> _newReplayId;
    bool _subscribed = false;
};

} // namespace VeyraSDK::Scripts::Analytics
