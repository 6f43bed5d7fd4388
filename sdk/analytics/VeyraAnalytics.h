#pragma once
// The analytics hub: the current session, the play-time stopwatch, the sinks and the fan-out of every call to
// each sink in order. All of it is process-wide in the SDK: VeyraEvent and every VeyraAnalyticsController
// object forward to one VeyraAnalytics (Shared, set up once by Configure); tests build their own. Frame loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "sdk/analytics/PlayData.h"
#include "sdk/analytics/SessionData.h"
#include "sdk/core/IAnalytic.h"

namespace VeyraSDK::Scripts {
class SdkLogger;
class VeyraHub;
class VeyraSdk;
} // namespace VeyraSDK::Scripts

namespace VeyraSDK::Scripts::Analytics {

class VeyraAnalytics;

struct VeyraAnalyticsOptions {
    VeyraHub* hub = nullptr;               // default: the orchestrator's process-wide hub
    engine::Event<>* loggedIn = nullptr;   // default: VQPlatformController::SolvoPlatformLoggedIn
    std::function<int64_t()> serverTimeMs; // default: the platform client's server time
    PlayData::Clock monotonicMs;           // default: the steady clock
    // A uniform integer in [min, max); default: a generator seeded from the system's entropy.
    std::function<int(int min, int max)> randomRange;
    std::function<std::string()> nftContractAddress; // the deployment's NFT contract; default: empty
    // The sinks, made on first need, in their order (cloud first, backend second).
    std::function<std::vector<std::unique_ptr<IAnalytic>>(VeyraAnalytics&)> makeSinks;
    SdkLogger* logger = nullptr; // default: the process-wide VQLogger
};

class VeyraAnalytics {
public:
    explicit VeyraAnalytics(VeyraAnalyticsOptions options = {});
    ~VeyraAnalytics();
    VeyraAnalytics(const VeyraAnalytics&) = delete;
    VeyraAnalytics& operator=(const VeyraAnalytics&) = delete;

    // The process-wide one: replaced by Configure (at start-up, before any event), made with defaults otherwise.
    static VeyraAnalytics& Shared();
    // That SDK's one.
    static VeyraAnalytics& Of(VeyraSdk& sdk);
    static void Configure(VeyraAnalyticsOptions options);

    bool IsInitialized() const { return _isInitialized; }
    engine::Event<> Initialized;
    // VeyraEvent's: a level was completed with an NFT selected.
    engine::Event<int> LevelCompleted;

    // The controller's operations.
    void Init();
    void Dispose();
    void OnAppPause(bool pauseStatus);
    void OnAppQuit();
    void OnWalletConnectedToPolygon(std::string walletAddress);
    void OnWalletDisconnected(std::string walletAddress);
    void OnSolvoPlatformLoggedIn();

    // What VeyraEvent sends.
    void SendLevelStartedEvent(const EventParameters& parameters);
    void SendLevelFailedEvent(const EventParameters& parameters);
    void SendLevelCompletedEvent(const EventParameters& parameters);
    void SendCustomEvent(const std::string& eventName, const EventParameters& parameters);
    void SendSessionPausedEvent();
    void SendSessionContinuedEvent();

    // What the sinks and VeyraEvent read.
    PlayData& GetPlayData();
    const SessionData* CurrentSession() const { return _currentSession ? &*_currentSession : nullptr; }
    VeyraHub& Hub() const { return *_hub; }
    std::string NftContractAddress() const;
    int64_t ServerTimeMs() const;
    SdkLogger& Logger() const;
    // The sinks, made on first need.
    const std::vector<std::unique_ptr<IAnalytic>>& Sinks();

private:
    void NewSession();
    template <class Call> void ForEachSink(Call call);

    VeyraAnalyticsOptions _options;
    VeyraHub* _hub;
    engine::Event<>* _loggedIn;
    bool _isInitialized = false;
    bool _subscribed = false;
    bool _sinksMade = false;
    std::vector<std::unique_ptr<IAnalytic>> _analytics;
    std::unique_ptr<PlayData> _playData;
    std::optional<SessionData> _currentSession;
};

} // namespace VeyraSDK::Scripts::Analytics
