/*
 * Keeps the current session and the play time, and passes analytics calls on to the sinks in their
 * order. Init makes the session first, then initialises the sinks, subscribes to the wallet and
 * login events and reports the session start; a later login replaces the session. Level, pause and
 * continue calls update the play time before the sinks run, so a sink that reads it sees the new
 * state. Dispose ends the subscriptions but keeps the sinks, so another Init uses the same
 * objects.
 */
#include "sdk/analytics/VeyraAnalytics.h"

#include <chrono>
#include <mutex>
#include <random>

#include "platform/client/SolvoPlatformClient.h"
#include "platform/client/VQPlatformController.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraHub.h"
#include "sdk/core/VeyraSdk.h"

namespace VeyraSDK::Scripts::Analytics {

namespace {
// The current SDK's one, replaced by Configure.
ReplaceablePart<VeyraAnalytics>& SharedSlot() { return VeyraSdk::Current().Part<ReplaceablePart<VeyraAnalytics>>(); }
} // namespace

VeyraAnalytics& VeyraAnalytics::Shared() { return SharedSlot().Get(); }

VeyraAnalytics& VeyraAnalytics::Of(VeyraSdk& sdk) { return sdk.Part<ReplaceablePart<VeyraAnalytics>>().Get(); }

void VeyraAnalytics::Configure(VeyraAnalyticsOptions options) {
    SharedSlot().Replace(std::make_unique<VeyraAnalytics>(std::move(options)));
}

// Fills in the hub, the login event, the clocks and the random source, so later code calls them
// unchecked. The contract address, the sink factory and the logger may stay empty and are tested
// where they are used.
VeyraAnalytics::VeyraAnalytics(VeyraAnalyticsOptions options)
    : _options(std::move(options)),
      _hub(_options.hub ? _options.hub : &VeyraSdk::Current().Hub()),
      _loggedIn(_options.loggedIn ? _options.loggedIn : &Platform::VQPlatformController::SolvoPlatformLoggedIn()) {
    if (!_options.serverTimeMs)
        _options.serverTimeMs = [] { return Solvo::Platform::SolvoPlatformClient::ServerTimeMs(); };
    if (!_options.monotonicMs) {
        _options.monotonicMs = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    }
    if (!_options.randomRange) {
        // Held by shared_ptr so that copies of the function advance one generator instead of
        // repeating its numbers.
        auto generator = std::make_shared<std::mt19937_64>(std::random_device{}());
        _options.randomRange = [generator](int min, int max) {
            // The distribution includes both ends, so max - 1 keeps max out: (0, 9999) gives 0 to
            // 9998, and max must be greater than min.
            return std::uniform_int_distribution<int>(min, max - 1)(*generator);
        };
    }
}

// While subscribed, Dispose reaches through _hub and _loggedIn, so both must outlive this object.
VeyraAnalytics::~VeyraAnalytics() { Dispose(); }

SdkLogger& VeyraAnalytics::Logger() const { return _options.logger ? *_options.logger : VQLogger::Instance(); }

std::string VeyraAnalytics::NftContractAddress() const {
    return _options.nftContractAddress ? _options.nftContractAddress() : std::string();
}

int64_t VeyraAnalytics::ServerTimeMs() const { return _options.serverTimeMs(); }

PlayData& VeyraAnalytics::GetPlayData() {
    if (!_playData) _playData = std::make_unique<PlayData>(_options.monotonicMs, Logger());
    return *_playData;
}

const std::vector<std::unique_ptr<IAnalytic>>& VeyraAnalytics::Sinks() {
    if (!_sinksMade) {
        // Set before the factory runs: a factory that calls Sinks() on this object gets the still
        // empty list instead of starting a second creation.
        _sinksMade = true;
        if (_options.makeSinks) _analytics = _options.makeSinks(*this);
    }
    return _analytics;
}

template <class Call> void VeyraAnalytics::ForEachSink(Call call) {
    for (const std::unique_ptr<IAnalytic>& sink : Sinks())
        call(*sink);
}

void VeyraAnalytics::NewSession() {
    // The factor leaves the last four digits to the random part: time 1700000000123 with 42 gives
    // 17000000001230042.
    const int64_t id = ServerTimeMs() * 10000 + _options.randomRange(0, 9999);
    const int64_t start = ServerTimeMs();
    // The old session is destroyed in place, and the sinks get no ended event for it.
    _currentSession.emplace(id, start, Logger());
}

void VeyraAnalytics::Init() {
    GetPlayData();
    NewSession();
    ForEachSink([](IAnalytic& sink) { sink.Init(); });
    // A second Init without Dispose makes a new session and initialises the sinks again, but must
    // not add the handlers twice, or one wallet event would be sent twice.
    if (!_subscribed) {
        _hub->WalletConnectedToPolygon.Add(this, &VeyraAnalytics::OnWalletConnectedToPolygon);
        _hub->WalletDisconnected.Add(this, &VeyraAnalytics::OnWalletDisconnected);
        _loggedIn->Add(this, &VeyraAnalytics::OnSolvoPlatformLoggedIn);
        _subscribed = true;
    }
    // Set before the event, so its handlers see IsInitialized() as true; the session start reaches
    // the sinks after those handlers have run.
    _isInitialized = true;
    Initialized.Invoke();
    ForEachSink([](IAnalytic& sink) { sink.SendSessionStartedEvent(); });
}

void VeyraAnalytics::Dispose() {
    // ForEachSink would create the sinks on first need, so without this test an unused object
    // would make them just to dispose them.
    if (_sinksMade) ForEachSink([](IAnalytic& sink) { sink.Dispose(); });
    if (_subscribed) {
        _hub->WalletConnectedToPolygon.Remove(this, &VeyraAnalytics::OnWalletConnectedToPolygon);
        _hub->WalletDisconnected.Remove(this, &VeyraAnalytics::OnWalletDisconnected);
        _loggedIn->Remove(this, &VeyraAnalytics::OnSolvoPlatformLoggedIn);
        _subscribed = false;
    }
    _isInitialized = false;
}

void VeyraAnalytics::OnSolvoPlatformLoggedIn() {
    GetPlayData();
    NewSession();
}

void VeyraAnalytics::SendLevelStartedEvent(const EventParameters& parameters) {
    GetPlayData().StartPlaying();
    ForEachSink([&](IAnalytic& sink) { sink.SendLevelStartedEvent(parameters); });
}

void VeyraAnalytics::SendLevelFailedEvent(const EventParameters& parameters) {
    GetPlayData().EndPlaying();
    ForEachSink([&](IAnalytic& sink) { sink.SendLevelFailedEvent(parameters); });
}

void VeyraAnalytics::SendLevelCompletedEvent(const EventParameters& parameters) {
    GetPlayData().EndPlaying();
    ForEachSink([&](IAnalytic& sink) { sink.SendLevelCompletedEvent(parameters); });
}

void VeyraAnalytics::SendCustomEvent(const std::string& eventName, const EventParameters& parameters) {
    ForEachSink([&](IAnalytic& sink) { sink.SendCustomEvent(eventName, parameters); });
}

void VeyraAnalytics::SendSessionPausedEvent() {
    // Stops the play time before the session checks, so this happens even with no session or one
    // already paused.
    GetPlayData().EndPlaying();
    if (!_currentSession) return;
    if (_currentSession->IsPaused()) {
        Logger().Log("[AnalyticsController] Current Session Is Already Paused, Cannot Send Pause Event");
        return;
    }
    _currentSession->PauseSession();
    ForEachSink([](IAnalytic& sink) { sink.SendSessionPausedEvent(); });
}

void VeyraAnalytics::SendSessionContinuedEvent() {
    GetPlayData().ContinuePlaying();
    if (!_currentSession) return;
    if (!_currentSession->IsPaused()) {
        Logger().Log("[AnalyticsController] Current Session Is NOT Paused, Cannot Send Continue Event");
        return;
    }
    // The session changes state before the sinks are called, so they read it as continued.
    _currentSession->ContinueSession();
    ForEachSink([](IAnalytic& sink) { sink.SendSessionContinuedEvent(); });
}

void VeyraAnalytics::OnAppPause(bool pauseStatus) {
    if (pauseStatus) {
        SendSessionPausedEvent();
    } else {
        SendSessionContinuedEvent();
    }
}

void VeyraAnalytics::OnAppQuit() {
    ForEachSink([](IAnalytic& sink) { sink.SendSessionEndedEvent(); });
}

void VeyraAnalytics::OnWalletConnectedToPolygon(std::string walletAddress) {
    ForEachSink([&](IAnalytic& sink) { sink.SendWalletConnectedEvent(walletAddress); });
}

void VeyraAnalytics::OnWalletDisconnected(std::string walletAddress) {
    ForEachSink([&](IAnalytic& sink) { sink.SendWalletDisconnectedEvent(walletAddress); });
}

} // namespace VeyraSDK::Scripts::Analytics
