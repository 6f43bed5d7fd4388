/*
 * Drives rewarded ads through the engine's advertisement service and listens for its
 * initialization, load and show results. Awake starts initialization, its success loads an ad,
 * OnAdLoaded marks it ready, and the end of a show loads the next one. ShowRewardedVideo parks the
 * caller's two callbacks in members until OnShowComplete runs them. The service is looked up on
 * each use and may be null, in which case requests do nothing.
 */
#include "game/Advertising.h"

#include "engine/core/Engine.h"
#include "engine/services/DeviceInfo.h"
#include "game/GameServices.h"

namespace game {

engine::AdvertisementService* Advertising::Service() const { return GameServices::Of(GetEngine()).advertisements; }

// Without a device service the answer is false, so the Android ids are used.
bool Advertising::IsIos() const {
    const engine::DeviceInfo* device = GameServices::Of(GetEngine()).deviceInfo;
    return device != nullptr && device->Platform() == engine::RuntimePlatform::IPhonePlayer;
}

std::string Advertising::GameId() const { return IsIos() ? iOSGameId : androidGameId; }

std::string Advertising::RewardedAdUnitId() const { return IsIos() ? iOSRewardedAdUnitId : androidRewardedAdUnitId; }

// A stored finished callback stands for a show still pending, so the answer is false until it is
// cleared, even with an ad loaded.
bool Advertising::CanShowRewardedVideo() const { return !onRewardedVideoFinished && adLoaded; }

void Advertising::ShowRewardedVideo(std::function<void()> finishedAction, std::function<void()> closedAction) {
    onRewardedVideoFinished = std::move(finishedAction);
    onRewardedVideoClosed = std::move(closedAction);
    // The callbacks are stored first, so they are in place should the service report back from
    // within this call.
    ShowAd();
}

void Advertising::Awake() {
    Singleton::Awake();
    // Applied to the root, so the whole hierarchy this object sits in outlives a scene change.
    GetScene().DontDestroyOnLoad(GetGameObject().Root());
    if (engine::AdvertisementService* service = Service()) {
        service->Initialize(GameId(), false, this);
    }
}

void Advertising::Update() {
    // The service's callbacks are delivered from here, on the frame loop.
    GameServices& services = GameServices::Of(GetEngine());
    if (services.advertisements != nullptr && services.pumpAdvertisements) {
        services.advertisements->Update(GetEngine().GetTime().UnscaledDeltaTime());
    }
}

void Advertising::OnDestroy() {
    if (engine::AdvertisementService* service = Service()) {
        // The service was handed this object as listener in Awake, LoadAd and ShowAd, so each role
        // is withdrawn before the object goes away. The casts name which of the three interfaces
        // is meant.
        service->Forget(static_cast<engine::IAdInitializationListener*>(this));
        service->Forget(static_cast<engine::IAdLoadListener*>(this));
        service->Forget(static_cast<engine::IAdShowListener*>(this));
    }
    Singleton::OnDestroy();
}

void Advertising::OnInitializationComplete() {
    GetEngine().GetLog().Info("Advertisement service initialization complete.");
    LoadAd();
}

void Advertising::OnInitializationFailed(engine::AdInitializationError error, const std::string& message) {
    GetEngine().GetLog().Info(std::string("Advertisement service initialization failed: ") +
                              engine::AdInitializationErrorName(error) + " - " + message);
}

void Advertising::LoadAd() {
    const std::string unit = RewardedAdUnitId();
    GetEngine().GetLog().Info("Loading Ad: " + unit);
    if (engine::AdvertisementService* service = Service()) {
        service->Load(unit, this);
    }
}

void Advertising::ShowAd() {
    if (engine::AdvertisementService* service = Service()) {
        service->Show(RewardedAdUnitId(), this);
    }
}

void Advertising::OnAdLoaded(const std::string& placementId) {
    GetEngine().GetLog().Info("Ad Loaded: " + placementId);
    adLoaded = true;
}

void Advertising::OnAdFailedToLoad(const std::string& placementId, engine::AdLoadError error,
                                   const std::string& message) {
    GetEngine().GetLog().Info("Error loading Ad Unit " + placementId + ": " + engine::AdLoadErrorName(error) + " - " +
                              message);
    // Only these two errors lead to a new request from here; after others no load is started.
    if (error == engine::AdLoadError::NoFill || error == engine::AdLoadError::Timeout) {
        LoadAd();
    }
}

void Advertising::OnShowFailure(const std::string& placementId, engine::AdShowError error, const std::string& message) {
    GetEngine().GetLog().Info("Error showing Ad Unit " + placementId + ": " + engine::AdShowErrorName(error) + " - " +
                              message);
    LoadAd();
}

void Advertising::OnShowComplete(const std::string& placementId, engine::AdShowCompletionState state) {
    // Copies: a callback may start the next show.
    std::function<void()> finished = onRewardedVideoFinished;
    std::function<void()> closed = onRewardedVideoClosed;
    // The finished callback runs only for a completed ad, the closed one for every end state and
    // after it. An ad that ends in another state therefore calls closed alone.
    if (state == engine::AdShowCompletionState::Completed) {
        GetEngine().GetLog().Info("Rewarded ad completed");
        if (finished) {
            finished();
        }
    }
    if (closed) {
        closed();
    }
    adLoaded = false;
    onRewardedVideoFinished = nullptr;
    onRewardedVideoClosed = nullptr;
    // Comes after adLoaded is lowered, so an ad reported from within this call keeps its ready
    // mark.
    LoadAd();
}

} // namespace game
