/*
 * Remembers the wallet address and chosen NFT in the preferences, and asks the platform client for
 * the balance and reward window of the listed NFTs. A refreshed list starts a routine that goes
 * through the records in turn: a balance answer triggers the window request, and the window answer
 * ends the wait. A completed level takes a separate path, which compares the selected NFT's new
 * balance with the stored one and announces the difference. Client answers arrive on the client's
 * loop, so their handlers post the work to the frame loop, where a shared alive flag is checked
 * before the controller is touched.
 */
#include "sdk/wallet/VeyraDataController.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/services/PreferencesStore.h"
#include "platform/client/SolvoPlatformClient.h"
#include "sdk/core/Extentions.h"
#include "sdk/core/MainThreadDispatcher.h"
#include "sdk/core/SdkEventLink.h"
#include "sdk/core/SdkRegistry.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraController.h"
#include "sdk/core/VeyraHub.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletEvents.h"
#include "sdk/wallet/VeyraWalletBindings.h"

namespace VeyraSDK::Scripts {

namespace {

// A balance as a 32-bit float, "." as the separator; none when it is not a number.
std::optional<float> ParseBalance(const std::string& text) {
    // Blanks and a leading plus are stripped by hand because from_chars accepts neither: " +12.5 "
    // gives 12.5. Empty or all-blank text gives none.
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::nullopt;
    const size_t end = text.find_last_not_of(" \t") + 1;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    if (*first == '+') ++first;
    float value = 0.0f;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // The whole text must be consumed, so "12abc" and "1,5" give none instead of 12 and 1. A value
    // out of float range is refused through ec.
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return value;
}

} // namespace

// This accessor and the next three look the event up in the current SDK at each call, while a
// controller's own code raises events through _events, which belongs to the SDK it was made for.
engine::Event<std::string, std::string>& VeyraDataController::RewardsForLevelReceived() {
    return VeyraSdk::Current().Part<WalletEvents>().RewardsForLevelReceived;
}

engine::Event<NftDataPtr>& VeyraDataController::NftDataUpdated() {
    return VeyraSdk::Current().Part<WalletEvents>().NftDataUpdated;
}

engine::Event<std::vector<NftDataPtr>>& VeyraDataController::AllNftDatasUpdateCompleted() {
    return VeyraSdk::Current().Part<WalletEvents>().AllNftDatasUpdateCompleted;
}

engine::Event<>& VeyraDataController::SelectedNftGone() {
    return VeyraSdk::Current().Part<WalletEvents>().SelectedNftGone;
}

// Builds a fresh view over the SDK's bound preferences on each call, so the statics and the
// registry hooks below work without a controller instance.
SavedWallet VeyraDataController::Saved(VeyraSdk& sdk) { return SavedWallet(VeyraWalletBindings::Of(sdk).preferences); }

bool VeyraDataController::HasWalletAddress() { return Saved(VeyraSdk::Current()).HasWalletAddress(); }

bool VeyraDataController::HasSelectedNft() { return Saved(VeyraSdk::Current()).HasSelectedNft(); }

std::string VeyraDataController::GetWalletAddress() { return Saved(VeyraSdk::Current()).GetWalletAddress(); }

std::string VeyraDataController::GetSelectedNftId() { return Saved(VeyraSdk::Current()).GetSelectedNftId(); }

void VeyraDataController::SaveWalletAddress(const std::string& walletAddress) {
    Saved(VeyraSdk::Current()).SaveWalletAddress(walletAddress);
}

void VeyraDataController::SaveNftId(const std::string& nftId) { Saved(VeyraSdk::Current()).SaveNftId(nftId); }

// The two event sources come as functions of the SDK because each SDK may have its own event. They
// are kept in the options and resolved in Init; an empty function, or one returning null, means
// that there is nothing to subscribe to.
void VeyraDataController::JoinSdk(SdkRegistry& registry, std::function<engine::Event<int>*(VeyraSdk&)> levelCompleted,
                                  std::function<engine::Event<>*(VeyraSdk&)> nftSelectionPanelClicked) {
    registry.AddController<VeyraDataController>([levelCompleted, nftSelectionPanelClicked](VeyraSdk& sdk) {
        VeyraDataControllerOptions options;
        options.levelCompleted = levelCompleted;
        options.nftSelectionPanelClicked = nftSelectionPanelClicked;
        return std::make_unique<VeyraDataController>(sdk, std::move(options));
    });
    registry.HasWalletAddress = [](VeyraSdk& sdk) { return Saved(sdk).HasWalletAddress(); };
    registry.GetWalletAddress = [](VeyraSdk& sdk) { return Saved(sdk).GetWalletAddress(); };
    registry.HasSelectedNft = [](VeyraSdk& sdk) { return Saved(sdk).HasSelectedNft(); };
    registry.GetSelectedNftId = [](VeyraSdk& sdk) { return Saved(sdk).GetSelectedNftId(); };
    LinkSdkEvent(registry, &WalletEvents::SelectedNftGone, &VeyraController::OnSelectedNftGone);
}

VeyraDataController::VeyraDataController(VeyraSdk& sdk, VeyraDataControllerOptions options)
    : _sdk(sdk),
      _events(sdk.Part<WalletEvents>()),
      _options(std::move(options)) {
    // Looked up at each use rather than stored, so a pass runs on whatever orchestrator the SDK
    // has at that moment.
    if (!_options.host) _options.host = [&sdk]() -> engine::Component* { return sdk.Controller(); };
    if (!_options.post) {
        // Called on the platform client's loop too: it holds the pending list by handle, taken now, not the
        // SDK, so a post that races the SDK's end is dropped.
        _options.post = [pending = sdk.PendingHandle()](std::function<void()> work, float delay) {
            pending->Add(std::move(work), delay, false);
        };
    }
}

VeyraDataController::~VeyraDataController() {
    // Cleared before anything else, so work already posted to the frame loop finds the flag down
    // and leaves the dying controller alone.
    _alive->store(false);
    if (_isInitialized) Dispose();
    // Answers may still come on the client's loop; they find the controller gone and do nothing.
    while (Client().TokenBalanceRequestResulted.Remove(&_passKey)) {
    }
    // Removal repeats until nothing is left under the key: balance handlers are added per request
    // and leave when an answer comes, so requests still unanswered can leave several behind.
    while (Client().TokenBalanceRequestResulted.Remove(&_rewardKey)) {
    }
    while (Client().RewardingWindowRequestResulted.Remove(&_windowKey)) {
    }
    // A pass is a member coroutine that reads this controller each time it resumes, so passes
    // still running have to be stopped before the members go away.
    if (engine::Component* host = _routineHost.Get()) {
        for (const engine::RoutineHandle& pass : _passes)
            host->StopRoutine(pass);
    }
}

Solvo::Platform::PlatformClient& VeyraDataController::Client() const {
    return _options.client != nullptr ? *_options.client : Solvo::Platform::SolvoPlatformClient::Instance();
}

SdkLogger& VeyraDataController::Logger() const { return _options.logger != nullptr ? *_options.logger : _sdk.Logger(); }

VeyraHub& VeyraDataController::Hub() const { return _options.hub != nullptr ? *_options.hub : _sdk.Hub(); }

// Wraps a frame-loop method as a one-shot handler for the client's balance event. The key
// identifies the subscription: a pass and the reward check use different keys, so that removing
// one's handler leaves the other's in place.
std::function<void(std::string, std::string, RequestStatus)> VeyraDataController::BalanceHandler(
    const void* key, void (VeyraDataController::*onFrameLoop)(const std::string&, const std::string&, RequestStatus)) {
    // Runs on the client's loop, maybe while this controller goes away: it uses only what it holds itself.
    std::shared_ptr<std::atomic<bool>> alive = _alive;
    auto post = _options.post;
    Solvo::Platform::PlatformClient* client = &Client();
    VeyraDataController* self = this;
    return
        [alive, post, client, self, key, onFrameLoop](std::string nftId, std::string krnBalance, RequestStatus status) {
            // Unsubscribes first, because the next request adds a handler under the same key
            // again.
            client->TokenBalanceRequestResulted.Remove(key);
            post(
                [alive, self, onFrameLoop, nftId, krnBalance, status] {
                    // The flag is tested here, when the work runs, and not when it is posted: the
                    // controller may be destroyed in between. The self pointer must not be
                    // followed before this test.
                    if (alive->load()) (self->*onFrameLoop)(nftId, krnBalance, status);
                },
                0.0f);
        };
}

// Posts work that may capture this. The alive check at run time makes delayed work, such as the
// reward check after a level, lapse once the controller is destroyed.
void VeyraDataController::OnFrameLoop(std::function<void()> work, float delay) {
    std::shared_ptr<std::atomic<bool>> alive = _alive;
    _options.post(
        [alive, work = std::move(work)] {
            if (alive->load()) work();
        },
        delay);
}

void VeyraDataController::Init() {
    Hub().WalletConnectedToPolygon.Add(this, &VeyraDataController::OnWalletConnectedToPolygon);
    Hub().WalletConnectedToNotPolygon.Add(this, &VeyraDataController::OnWalletConnectedToNotPolygon);
    Hub().WalletDisconnected.Add(this, &VeyraDataController::OnWalletDisconnected);
    Hub().WalletData().PropertyChanged.Add(this, &VeyraDataController::OnNftIdChanged);
    _events.NftDatasRefreshed.Add(this, &VeyraDataController::OnNftDatasRefreshed);
    // The resolved event pointers are kept so that Dispose unsubscribes from the very events
    // subscribed to here.
    _nftSelectionPanelClicked = _options.nftSelectionPanelClicked ? _options.nftSelectionPanelClicked(_sdk) : nullptr;
    if (_nftSelectionPanelClicked != nullptr) {
        _nftSelectionPanelClicked->Add(this, &VeyraDataController::OnNftSelectionPanelClicked);
    }
    _levelCompleted = _options.levelCompleted ? _options.levelCompleted(_sdk) : nullptr;
    if (_levelCompleted != nullptr) _levelCompleted->Add(this, &VeyraDataController::OnLevelCompleted);
    std::shared_ptr<std::atomic<bool>> alive = _alive;
    auto post = _options.post;
    VeyraDataController* self = this;
    // Unlike the balance handlers, this one stays subscribed from Init to Dispose and serves the
    // window answers of all passes. It captures the flag, the post function and the pointer by
    // value, since it runs on the client's loop.
    Client().RewardingWindowRequestResulted.Add(
        &_windowKey, [alive, post, self](std::string nftId, int64_t rewardingWindow, RequestStatus status) {
            post(
                [alive, self, nftId, rewardingWindow, status] {
                    if (alive->load()) self->OnRewardingWindowRequestResulted(nftId, rewardingWindow, status);
                },
                0.0f);
        });
    _isInitialized = true;
}

// Mirrors Init; a subscription added there needs its removal here. Clearing the flag first keeps
// the destructor from disposing a second time. Running passes are not stopped here but in the
// destructor.
void VeyraDataController::Dispose() {
    _isInitialized = false;
    Hub().WalletConnectedToPolygon.Remove(this, &VeyraDataController::OnWalletConnectedToPolygon);
    Hub().WalletConnectedToNotPolygon.Remove(this, &VeyraDataController::OnWalletConnectedToNotPolygon);
    Hub().WalletDisconnected.Remove(this, &VeyraDataController::OnWalletDisconnected);
    Hub().WalletData().PropertyChanged.Remove(this, &VeyraDataController::OnNftIdChanged);
    _events.NftDatasRefreshed.Remove(this, &VeyraDataController::OnNftDatasRefreshed);
    if (_nftSelectionPanelClicked != nullptr) {
        _nftSelectionPanelClicked->Remove(this, &VeyraDataController::OnNftSelectionPanelClicked);
    }
    if (_levelCompleted != nullptr) _levelCompleted->Remove(this, &VeyraDataController::OnLevelCompleted);
    _nftSelectionPanelClicked = nullptr;
    _levelCompleted = nullptr;
    Client().RewardingWindowRequestResulted.Remove(&_windowKey);
}

void VeyraDataController::OnWalletConnectedToPolygon(std::string walletAddress) {
    Saved().SaveWalletAddress(walletAddress);
}

void VeyraDataController::OnWalletConnectedToNotPolygon(std::string, int32_t) {
    // The wallet moved off Polygon: its NFTs there are not the player's to use now.
    if (_nftDatas.empty()) return;
    _nftDatas.clear();
    // Sends the now empty list, so listeners learn that no NFT is usable.
    _events.AllNftDatasUpdateCompleted.Invoke(_nftDatas);
}

void VeyraDataController::OnWalletDisconnected(std::string walletAddress) { Saved().Forget(); }

void VeyraDataController::OnNftIdChanged(WalletData* sender, std::string nftId) { Saved().SaveNftId(nftId); }

// Starts a balance pass for the new list without stopping one already under way. Without a live
// host the list is dropped with a warning and the previous one stays.
void VeyraDataController::OnNftDatasRefreshed(std::vector<NftDataPtr> nftDatas) {
    engine::Component* host = _options.host ? _options.host() : nullptr;
    if (host == nullptr || host->IsDestroyed()) {
        Logger().LogWarning("No routine host for the balance pass");
        return;
    }
    _routineHost = host;
    // Handles of finished passes are dropped here, otherwise the list would grow with each
    // refresh; the rest are kept for the destructor to stop.
    std::erase_if(_passes, [host](const engine::RoutineHandle& pass) { return !host->IsRoutineRunning(pass); });
    _passes.push_back(host->StartRoutine(BalancePass(std::move(nftDatas))));
}

// Runs a new pass over the records already held, which renews balances and windows without reading
// the token list from the contract again.
void VeyraDataController::OnNftSelectionPanelClicked() {
    if (_nftDatas.empty()) return;
    OnNftDatasRefreshed(_nftDatas);
}

engine::Routine VeyraDataController::BalancePass(std::vector<NftDataPtr> nftDatas) {
    // The whole pass may wait this long for answers; the wait ends on the frame the answer is in.
    const engine::Time& time = _routineHost.Get()->GetEngine().GetTime();
    // One deadline for the whole pass, not one per record. Once it has gone by, the remaining
    // records are still requested, but without waiting for their answers.
    const double waitUntil = time.RealtimeSinceStartup() + PASS_WAIT_BUDGET_SECONDS;
    const auto answeredOrOutOfTime = [this, &time, waitUntil] {
        return _requestCompleted || time.RealtimeSinceStartup() >= waitUntil;
    };
    _nftDatas = std::move(nftDatas);
    // A copy: a pass started meanwhile replaces the list, and this one goes on with its own records.
    const std::vector<NftDataPtr> records = _nftDatas;
    for (const NftDataPtr& record : records) {
        // Lowered before the request goes out, so that an answer to an earlier record does not
        // count for this one at the outset. The handler is likewise added before asking, or a
        // quick answer could be missed.
        _requestCompleted = false;
        Client().TokenBalanceRequestResulted.Add(
            &_passKey, BalanceHandler(&_passKey, &VeyraDataController::OnTokenBalanceRequestResulted));
        Client().GetTokenBalances(Hub().WalletData().WalletAddress, record->NftId);
        // Yields one frame at a time. The flag is raised by the window answer, not by the balance
        // answer, so a normal wait covers both requests.
        while (!answeredOrOutOfTime())
            co_await engine::NextFrame{};
        _requestCompleted = true;
    }
    const SavedWallet saved = Saved();
    if (saved.HasSelectedNft()) {
        const std::string selected = saved.GetSelectedNftId();
        // Checks the current list rather than this pass's copy, since a later refresh may have
        // replaced it. SelectedNftGone goes out before the completion event, so its listeners hear
        // of the loss first.
        const bool found = std::any_of(_nftDatas.begin(), _nftDatas.end(),
                                       [&selected](const NftDataPtr& nft) { return nft->NftId == selected; });
        if (!found) _events.SelectedNftGone.Invoke();
    }
    // Sent for an empty list too, and also when time ran out, in which case some records may still
    // hold their earlier values.
    _events.AllNftDatasUpdateCompleted.Invoke(_nftDatas);
}

// Returns null when the id is not in the current list. Both answer handlers rely on that to ignore
// answers for NFTs that a newer list no longer contains.
NftDataPtr VeyraDataController::Find(const std::string& nftId) const {
    for (const NftDataPtr& nft : _nftDatas) {
        if (nft->NftId == nftId) return nft;
    }
    return nullptr;
}

void VeyraDataController::OnTokenBalanceRequestResulted(const std::string& nftId, const std::string& krnBalance,
                                                        RequestStatus status) {
    if (status != RequestStatus::SuccessCompleted) {
        Logger().LogError("Token Balance Request Failed With Status:" +
                          std::string(Solvo::Platform::RequestHandlers::ToString(status)));
        return;
    }
    Logger().Log("Token Balance Request Succeeded. krnBalance:" + krnBalance + ", nftId:" + nftId);
    const NftDataPtr record = Find(nftId);
    if (!record) return;
    // Stores the balance, then asks for the window. NftDataUpdated waits for that second answer,
    // so listeners are told once per record, after both values are in.
    record->NftBalance = Extentions::ZeroIfEmptyOrNull(krnBalance);
    Logger().Log("GetRewardingWindow With Nft Id:" + record->NftId);
    Client().GetRewardingWindow(record->NftId);
}

int32_t VeyraDataController::WindowMinutes(int64_t seconds) {
    // Whole minutes, rounded toward zero: 125 seconds give 2, 59 give 0 and -90 give -1. Clamping
    // while still 64-bit keeps a huge window from wrapping to a wrong or negative number in the
    // cast.
    const int64_t minutes = seconds / 60; // toward zero
    return static_cast<int32_t>(
        std::clamp<int64_t>(minutes, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void VeyraDataController::OnRewardingWindowRequestResulted(const std::string& nftId, int64_t rewardingWindow,
                                                           RequestStatus status) {
    const NftDataPtr record = Find(nftId);
    if (!record) return;
    Logger().Log("RewardingWindowRequestResulted with status:" +
                 std::string(Solvo::Platform::RequestHandlers::ToString(status)) +
                 ", window:" + std::to_string(rewardingWindow) + ", nftId:" + nftId);
    if (status == RequestStatus::SuccessCompleted) {
        const int32_t minutes = WindowMinutes(rewardingWindow);
        record->RemainingRewardWindow = minutes;
        // Judged on the rounded minutes: 45 seconds left become 0 and the NFT is not rewardable,
        // while 60 seconds make it so.
        record->Rewardable = minutes > 0;
    } else {
        // A failed request counts as no window. It still ends the pass's wait and notifies
        // listeners below, so one failure does not use up the time of the other records.
        record->RemainingRewardWindow = 0;
        record->Rewardable = false;
    }
    _requestCompleted = true;
    _events.NftDataUpdated.Invoke(record);
}

// The balance is read after a delay rather than at once, and the level id plays no part in the
// check.
void VeyraDataController::OnLevelCompleted(int levelId) {
    OnFrameLoop([this] { GetTokenBalancesForReward(); }, REWARD_DELAY_SECONDS);
}

void VeyraDataController::GetTokenBalancesForReward() {
    Client().TokenBalanceRequestResulted.Add(
        &_rewardKey, BalanceHandler(&_rewardKey, &VeyraDataController::OnTokenBalanceRequestForRewardResulted));
    const WalletData& wallet = Hub().WalletData();
    Client().GetTokenBalances(wallet.WalletAddress, wallet.SelectedNftData()->NftId);
}

// to_chars ignores the locale, so the separator is "." as ParseBalance expects: 12.5 becomes
// "12.50". The buffer has room for the largest float, which takes 39 digits before the point.
std::string VeyraDataController::FormatF2(float value) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0.00");
}

void VeyraDataController::OnTokenBalanceRequestForRewardResulted(const std::string& nftId,
                                                                 const std::string& krnBalance, RequestStatus status) {
    if (status != RequestStatus::SuccessCompleted) {
        Logger().LogError("Token Balance Request Failed With Status:" +
                          std::string(Solvo::Platform::RequestHandlers::ToString(status)));
        return;
    }
    Logger().Log("Token Balance Request Succeeded. krnBalance:" + krnBalance + ", nftId:" + nftId);
    const NftDataPtr selected = Hub().WalletData().SelectedNftData();
    // Only the selected NFT counts, and an unchanged balance means nothing was earned. The
    // balances are compared as text, so "10" and "10.0" pass as different and lead to an earned
    // amount of "0.00".
    if (selected->NftId != nftId || selected->NftBalance == krnBalance) return;
    const std::optional<float> previous = ParseBalance(selected->NftBalance);
    const std::optional<float> returned = ParseBalance(krnBalance);
    if (!previous || !returned) {
        // Quotes the text that failed to parse; when both did, the stored one is shown.
        Logger().LogError("Token balance is not a number: \"" + (previous ? krnBalance : selected->NftBalance) + "\"");
        return;
    }
    // With "10.5" stored and "12.75" returned, listeners get "12.75" and "2.25".
    const float earned = *returned - *previous;
    const std::string returnedText = FormatF2(*returned);
    const std::string earnedText = FormatF2(earned);
    WalletEvents* events = &_events;
    // The texts are captured by value because the work runs after this method's locals are gone.
    OnFrameLoop(
        [events, returnedText, earnedText] { events->RewardsForLevelReceived.Invoke(returnedText, earnedText); });
    // Stored after the difference is taken, since it overwrites the old balance. It becomes the
    // base for the next level, and a repeated answer with the same text stops at the comparison
    // above.
    selected->NftBalance = krnBalance;
}

} // namespace VeyraSDK::Scripts
