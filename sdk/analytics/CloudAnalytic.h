#pragma once
// The cloud sink: every analytics call as an event of the cloud analytics service. Events wait in order until
// the sink is initialised and go out then. Frame loop only.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sdk/analytics/CloudAnalyticsService.h"
#include "sdk/core/IAnalytic.h"

namespace VeyraSDK::Scripts::Analytics {

class VeyraAnalytics;

struct CloudAnalyticOptions {
    CloudAnalyticsService* service = nullptr; // none: events are only logged
    std::function<std::string()> userId;      // vqUserID of the last login
    std::string appVersion;                   // "veyra_app_version"
};

class CloudAnalytic final : public IAnalytic {
public:
    static constexpr const char* LOG_TAG = "CloudAnalytic";

    CloudAnalytic(VeyraAnalytics& analytics, CloudAnalyticOptions options);

    bool IsInitialized() const override { return _isInitialized; }
    void Init() override;
    // Switched off: nothing more is accepted (it could only wait in memory, unsent, until the run ends).
    void Dispose() override {
        _isInitialized = false;
        _off = true;
    }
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

    size_t Queued() const { return _analyticsEvents.size(); }

private:
    struct EventArgs {
        std::string EventId;
        std::optional<std::vector<engine::CloudParameter>> Parameters;
    };
    void SendEvent(std::string name, std::optional<std::vector<engine::CloudParameter>> parameters);
    void SendStoredEvents();
    // "session_id", then the time under the given key, then "session_length" unless the key is the start's.
    void SendSessionEvent(const char* name, const char* timeKey, bool withLength);
    static std::vector<engine::CloudParameter> FromMap(const EventParameters& parameters);

    VeyraAnalytics& _analytics;
    CloudAnalyticOptions _options;
    std::deque<EventArgs> _analyticsEvents;
    bool _isInitialized = false;
    bool _off = false;
};

} // namespace VeyraSDK::Scripts::Analytics
