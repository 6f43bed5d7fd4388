#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/services/ServiceLog.h"

namespace engine {

enum class AdInitializationError { Unknown, InternalError, InvalidArgument, AdBlockerDetected };
enum class AdLoadError { Unknown, InitializeFailed, InternalError, InvalidArgument, NoFill, Timeout };
enum class AdShowError {
    Unknown,
    NotInitialized,
    NotReady,
    VideoPlayerError,
    InvalidArgument,
    NoConnection,
    AlreadyShowing,
    InternalError
};
enum class AdShowCompletionState { Skipped, Completed, Unknown };

const char* AdInitializationErrorName(AdInitializationError error);
const char* AdLoadErrorName(AdLoadError error);
const char* AdShowErrorName(AdShowError error);
const char* AdShowCompletionStateName(AdShowCompletionState state);

class IAdInitializationListener {
public:
    virtual ~IAdInitializationListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(AdInitializationError error, const std::string& message) = 0;
};

class IAdLoadListener {
public:
    virtual ~IAdLoadListener() = default;
    virtual void OnAdLoaded(const std::string& placementId) = 0;
    virtual void OnAdFailedToLoad(const std::string& placementId, AdLoadError error, const std::string& message) = 0;
};

class IAdShowListener {
public:
    virtual ~IAdShowListener() = default;
    virtual void OnShowFailure(const std::string& placementId, AdShowError error, const std::string& message) = 0;
    virtual void OnShowStart(const std::string& placementId) = 0;
    virtual void OnShowClick(const std::string& placementId) = 0;
    virtual void OnShowComplete(const std::string& placementId, AdShowCompletionState state) = 0;
};

// A stand-in for a rewarded and interstitial advertisement network. It behaves like one: ads
// load after a delay, a shown ad is used up, callbacks come later on the frame loop. Time passes
// only through Update() with the frame's unscaled delta, and tests can script every outcome.
class AdvertisementService {
public:
    struct Timing {
        double initializeSeconds = 0.2;
        double loadSeconds = 0.5;
        double showSeconds = 1.0;
    };
    struct LoadOutcome {
        std::optional<AdLoadError> error; // none: the ad fills
        double seconds = 0.0;
    };
    struct ShowOutcome {
        enum class Kind { Completed, Skipped, Unknown, Failed } kind = Kind::Completed;
        AdShowError error = AdShowError::VideoPlayerError; // for Failed
        double seconds = 0.0;
        bool click = false;
    };

    explicit AdvertisementService(Timing timing, ServiceLog log = {});
    AdvertisementService() : AdvertisementService(Timing{}) {}

    void Initialize(const std::string& gameId, bool testMode, IAdInitializationListener* listener);
    void Load(const std::string& placementId, IAdLoadListener* listener);
    void Show(const std::string& placementId, IAdShowListener* listener);
    // Advances the service's clock and delivers what is due. Frame loop only.
    void Update(double unscaledDeltaSeconds);
    // Drops every pending callback to a listener (call before the listener goes away).
    void Forget(const void* listener);

    // Scripted outcomes are used in order, per placement; without a script an ad fills after
    // Timing::loadSeconds and a show completes after Timing::showSeconds.
    void ScriptInitializationFailure(AdInitializationError error, const std::string& message);
    void ScriptLoad(const std::string& placementId, LoadOutcome outcome);
    void ScriptShow(const std::string& placementId, ShowOutcome outcome);

    bool IsInitialized() const { return _initialized; }
    bool IsLoaded(const std::string& placementId) const { return _loaded.count(placementId) != 0; }
    bool IsShowing() const { return _showing; }
    const std::string& GameId() const { return _gameId; }
    bool TestMode() const { return _testMode; }
    int LoadRequests(const std::string& placementId) const;

private:
    struct Pending {
        double due;
        long order;
        const void* listener; // none once forgotten (or never given)
        std::function<void(bool notify)> fire;
    };
    void After(double seconds, const void* listener, std::function<void(bool notify)> fire);
    void StartLoad(const std::string& placementId, IAdLoadListener* listener);

    Timing _timing;
    ServiceLog _log;
    double _now = 0.0;
    long _order = 0;
    std::vector<Pending> _pending;
    std::vector<Pending>* _firing = nullptr; // the callbacks Update() is delivering
    bool _initializing = false;
    bool _initialized = false;
    bool _showing = false;
    std::string _gameId;
    bool _testMode = false;
    std::optional<std::pair<AdInitializationError, std::string>> _initializationFailure;
    std::vector<std::pair<std::string, IAdLoadListener*>> _loadsAwaitingInitialization;
    std::set<std::string> _loaded;
    std::map<std::string, int> _loadRequests;
    std::map<std::string, std::deque<LoadOutcome>> _loadScripts;
    std::map<std::string, std::deque<ShowOutcome>> _showScripts;
};

} // namespace engine
