#pragma once

#include <functional>
#include <string>

#include "engine/services/AdvertisementService.h"
#include "game/Singleton.h"

namespace game {

// Keeps one rewarded-video unit of the advertisement service loaded, reloads it after a show or a
// failure, and shows it with a callback for a completed view and one for the closing of the ad.
class Advertising : public Singleton,
                    public engine::IAdInitializationListener,
                    public engine::IAdLoadListener,
                    public engine::IAdShowListener {
public:
    // Defaults: the deployment's game ids, set by the template; the unit names below.
    std::string iOSGameId;
    std::string androidGameId;
    std::string iOSRewardedAdUnitId = "iOS_Rewarded";
    std::string androidRewardedAdUnitId = "Android_Rewarded";

    std::string GameId() const;
    std::string RewardedAdUnitId() const;
    bool CanShowRewardedVideo() const;
    void ShowRewardedVideo(std::function<void()> finishedAction, std::function<void()> closedAction);
    bool AdLoaded() const { return adLoaded; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void OnInitializationComplete() override;
    void OnInitializationFailed(engine::AdInitializationError error, const std::string& message) override;
    void OnAdLoaded(const std::string& placementId) override;
    void OnAdFailedToLoad(const std::string& placementId, engine::AdLoadError error,
                          const std::string& message) override;
    void OnShowFailure(const std::string& placementId, engine::AdShowError error, const std::string& message) override;
    void OnShowStart(const std::string& placementId) override {}
    void OnShowClick(const std::string& placementId) override {}
    void OnShowComplete(const std::string& placementId, engine::AdShowCompletionState state) override;

private:
    bool IsIos() const;
    engine::AdvertisementService* Service() const;
    void LoadAd();
    void ShowAd();

    bool adLoaded = false;
    std::function<void()> onRewardedVideoFinished;
    std::function<void()> onRewardedVideoClosed;
};

} // namespace game
