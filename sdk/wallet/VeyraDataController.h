#pragma once
// What the SDK keeps of the player's wallet between the moments the other parts act: the wallet address and
// the selected NFT id in the preferences store, the current NFT list with each NFT's KRN balance and reward
// window from the backend, and the KRN the selected NFT earned after each finished level. A controller belongs to
// the SDK it was made for: its hub, preferences, logger, orchestrator and class-wide events (WalletEvents; the
// statics below are the facade over the current engine's SDK).
//
// Threads: everything runs on the frame loop. The platform client answers on its own loop; each answer is
// handed to the frame loop (through what the controller captured when it subscribed) before it touches a record,
// so the records, the list and the pass's wait flag belong to the frame loop alone.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "platform/client/RequestStatus.h"
#include "sdk/core/ControllerInterfaces.h"
#include "sdk/core/NftData.h"
#include "sdk/wallet/SavedWallet.h"

namespace engine {
class Component;
} // namespace engine

namespace Solvo::Platform {
class PlatformClient;
}

namespace VeyraSDK::Scripts {

class SdkLogger;
class SdkRegistry;
class VeyraHub;
class VeyraSdk;
class WalletData;
struct WalletEvents;

using Solvo::Platform::RequestHandlers::RequestStatus;

// Test stand-ins; what is not given is the SDK's.
struct VeyraDataControllerOptions {
    VeyraHub* hub = nullptr;                           // default: the SDK's
    Solvo::Platform::PlatformClient* client = nullptr; // default: SolvoPlatformClient's (one for the process)
    // The game's level-completed event (the SDK's game event API) and the panel's NFT list click in the given
    // SDK, when present; asked for at Init, so a source replaced after the controller was made is still found.
    std::function<engine::Event<int>*(VeyraSdk&)> levelCompleted;
    std::function<engine::Event<>*(VeyraSdk&)> nftSelectionPanelClicked;
    // The component that hosts the balance pass; default: the SDK's orchestrator.
    std::function<engine::Component*()> host;
    // Hands work to the frame loop after the delay (real seconds), from any thread; default: the SDK's dispatcher.
    std::function<void(std::function<void()>, float)> post;
    SdkLogger* logger = nullptr; // default: the SDK's
};

class VeyraDataController : public IController {
public:
    static constexpr const char* KEY_WALLET_ADDRESS = SavedWallet::KEY_WALLET_ADDRESS;
    static constexpr const char* KEY_SELECTED_NFT_ID = SavedWallet::KEY_SELECTED_NFT_ID;
    // Real seconds a balance pass may spend waiting for answers in all (500 waits of 10 ms).
    static constexpr double PASS_WAIT_BUDGET_SECONDS = 5.0;
    static constexpr float REWARD_DELAY_SECONDS = 5.0f;

    // (returned balance, earned balance), each with two decimals.
    static engine::Event<std::string, std::string>& RewardsForLevelReceived();
    static engine::Event<NftDataPtr>& NftDataUpdated();
    static engine::Event<std::vector<NftDataPtr>>& AllNftDatasUpdateCompleted();
    static engine::Event<>& SelectedNftGone();

    // The wallet and NFT saved by an earlier run in the SDK's bound preferences store.
    static SavedWallet Saved(VeyraSdk& sdk);
    // The same in the current engine's SDK (facade).
    static bool HasWalletAddress();
    static bool HasSelectedNft();
    static std::string GetWalletAddress();
    static std::string GetSelectedNftId();
    static void SaveWalletAddress(const std::string& walletAddress);
    static void SaveNftId(const std::string& nftId);

    // Adds the controller (with the two outside events, either may be null), the saved-wallet lookups and the
    // orchestrator's link to SelectedNftGone.
    static void JoinSdk(SdkRegistry& registry, std::function<engine::Event<int>*(VeyraSdk&)> levelCompleted,
                        std::function<engine::Event<>*(VeyraSdk&)> nftSelectionPanelClicked);

    explicit VeyraDataController(VeyraSdk& sdk, VeyraDataControllerOptions options = {});
    ~VeyraDataController() override;

    bool IsInitialized() const override { return _isInitialized; }
    void Init() override;
    void Dispose() override;

    const std::vector<NftDataPtr>& NftDatas() const { return _nftDatas; }

    void OnWalletConnectedToPolygon(std::string walletAddress);
    void OnWalletConnectedToNotPolygon(std::string walletAddress, int32_t chainId);
    void OnWalletDisconnected(std::string walletAddress);
    void OnNftIdChanged(WalletData* sender, std::string nftId);
    void OnNftDatasRefreshed(std::vector<NftDataPtr> nftDatas);
    void OnNftSelectionPanelClicked();
    void OnLevelCompleted(int levelId);
    void GetTokenBalancesForReward();

    // "12.50": two decimals, "." whatever the locale.
    static std::string FormatF2(float value);
    // Whole minutes of a reward window in seconds, toward zero, within 32 bits.
    static int32_t WindowMinutes(int64_t seconds);

private:
    engine::Routine BalancePass(std::vector<NftDataPtr> nftDatas);
    // The platform client's balance answers arrive on its loop: the subscription under that key removes itself
    // and hands the answer to the frame loop, to the given step.
    std::function<void(std::string, std::string, RequestStatus)> BalanceHandler(
        const void* key,
        void (VeyraDataController::*onFrameLoop)(const std::string&, const std::string&, RequestStatus));
    void OnTokenBalanceRequestResulted(const std::string& nftId, const std::string& krnBalance, RequestStatus status);
    void OnTokenBalanceRequestForRewardResulted(const std::string& nftId, const std::string& krnBalance,
                                                RequestStatus status);
    void OnRewardingWindowRequestResulted(const std::string& nftId, int64_t rewardingWindow, RequestStatus status);
    NftDataPtr Find(const std::string& nftId) const;
    // Runs the work on the frame loop in a later tick, unless this controller is gone by then.
    void OnFrameLoop(std::function<void()> work, float delay = 0.0f);
    Solvo::Platform::PlatformClient& Client() const;
    SdkLogger& Logger() const;
    VeyraHub& Hub() const;
    SavedWallet Saved() const { return Saved(_sdk); }

    VeyraSdk& _sdk;
    WalletEvents& _events; // the SDK's
    VeyraDataControllerOptions _options;
    bool _isInitialized = false;
    std::vector<NftDataPtr> _nftDatas;
    bool _requestCompleted = true;
    engine::Ref<engine::Component> _routineHost;
    std::vector<engine::RoutineHandle> _passes;
    engine::Event<int>* _levelCompleted = nullptr;
    engine::Event<>* _nftSelectionPanelClicked = nullptr;
    // Keys of the subscriptions to the platform client's events (their addresses only).
    char _passKey = 0;
    char _rewardKey = 0;
    char _windowKey = 0;
    std::shared_ptr<std::atomic<bool>> _alive = std::make_shared<std::atomic<bool>>(true);
};

} // namespace VeyraSDK::Scripts
