#include "app/HeadlessWallet.h"
#include "app/PacedFrames.h"

#include <ostream>

#include "engine/frontend/HeadlessFrontend.h"
#include "platform/client/SolvoPlatformClient.h"
#include "sdk/core/VeyraController.h"
#include "sdk/setup/VeyraSdkSetup.h"
#include "sdk/wallet/VeyraCallsController.h"
#include "sdk/wallet/VeyraDataController.h"

using VeyraSDK::Scripts::NftData;
using VeyraSDK::Scripts::NftDataPtr;
using VeyraSDK::Scripts::VeyraCallsController;
using VeyraSDK::Scripts::VeyraController;
using VeyraSDK::Scripts::VeyraDataController;

namespace {
// Frames after the reward's balance answer in which its announcement (posted to the frame loop) may still come.
constexpr int ANNOUNCE_FRAMES = 5;
} // namespace

HeadlessWallet::HeadlessWallet(std::ostream& out, std::string selectNft) : _out(out), _selectNft(std::move(selectNft)) {
    _tokens.push_back(VeyraDataController::AllNftDatasUpdateCompleted().Add([this](std::vector<NftDataPtr> list) {
        _list = std::move(list);
        _listed = true;
    }));
    _tokens.push_back(VeyraCallsController::WalletNftCountReceived().Add([this](int count) {
        if (count < 1) _emptyWallet = true;
    }));
    _tokens.push_back(VeyraCallsController::Error().Add([this] { _failed = true; }));
    _tokens.push_back(VeyraDataController::RewardsForLevelReceived().Add(
        [this](std::string returned, std::string earned) { _rewards.emplace_back(returned, earned); }));
    // On the client's loop: only a count crosses.
    std::shared_ptr<std::atomic<int>> answers = _balanceAnswers;
    _tokens.push_back(Solvo::Platform::SolvoPlatformClient::TokenBalanceRequestResulted().Add(
        [answers](std::string, std::string, Solvo::Platform::RequestStatus) { answers->fetch_add(1); }));
}

HeadlessWallet::~HeadlessWallet() {
    VeyraDataController::AllNftDatasUpdateCompleted().Remove(_tokens[0]);
    VeyraCallsController::WalletNftCountReceived().Remove(_tokens[1]);
    VeyraCallsController::Error().Remove(_tokens[2]);
    VeyraDataController::RewardsForLevelReceived().Remove(_tokens[3]);
    Solvo::Platform::SolvoPlatformClient::TokenBalanceRequestResulted().Remove(_tokens[4]);
}

std::string HeadlessWallet::FormatNft(const NftData& nft) {
    return "nft " + nft.NftId + " \"" + nft.Name + "\" balance " + nft.NftBalance + " window " +
           std::to_string(nft.RemainingRewardWindow) + " min rewardable " + (nft.Rewardable ? "True" : "False");
}

std::string HeadlessWallet::FormatReward(const std::string& returned, const std::string& earned) {
    return "reward: +" + earned + " KRN, balance " + returned;
}

void HeadlessWallet::BeforeLevels(engine::HeadlessFrontend& frontend) {
    using VeyraSDK::Scripts::Setup::VeyraSdkSetup;
    // A wallet may be restored from an earlier run: that is known once the SDK is up (after the backend login).
    const bool mayHaveWallet =
        VeyraController::IsConnected() || VeyraDataController::HasWalletAddress() || !_selectNft.empty();
    if (mayHaveWallet) {
        PacedFrames::RunUntil(frontend, WAIT_SECONDS,
                              [&frontend] { return VeyraSdkSetup::SdkInitialized(frontend.GetEngine()); });
    }
    if (VeyraController::IsConnected() && VeyraController::IsConnectedToPolygon()) {
        const bool ended =
            PacedFrames::RunUntil(frontend, WAIT_SECONDS, [this] { return _listed || _emptyWallet || _failed; });
        for (const NftDataPtr& nft : _list)
            _out << FormatNft(*nft) << "\n";
        if (_listed || _emptyWallet) {
            _out << "nfts: " << _list.size() << "\n";
        } else {
            _out << (ended ? "nfts: none (the NFT list could not be read)\n" : "nfts: none (no answer in time)\n");
        }
    }
    if (_selectNft.empty()) return;
    for (const NftDataPtr& nft : _list) {
        if (nft->NftId != _selectNft) continue;
        if (VeyraController* sdk = VeyraController::Instance()) {
            sdk->OnNftSelected(nft); // as the panel's NFT picture does
            _out << "nft: " << _selectNft << " selected\n";
            return;
        }
    }
    _out << "nft: " << _selectNft << " not in the list\n";
    // The levels are played without an NFT, not with one an earlier run left selected.
    VeyraController::WalletData().SetSelectedNftData(std::make_shared<NftData>());
}

void HeadlessWallet::AfterLevel(engine::HeadlessFrontend& frontend, bool won) {
    if (!won || VeyraController::WalletData().SelectedNftData()->NftId.empty()) return;
    const size_t rewardsBefore = _rewards.size();
    const int answersBefore = _balanceAnswers->load();
    int framesAfterAnswer = 0;
    // The SDK asks for the balance five seconds after the level, then announces the growth, if any.
    PacedFrames::RunUntil(frontend, WAIT_SECONDS, [&] {
        if (_rewards.size() > rewardsBefore) return true;
        if (_balanceAnswers->load() > answersBefore) ++framesAfterAnswer;
        return framesAfterAnswer > ANNOUNCE_FRAMES;
    });
    for (size_t i = rewardsBefore; i < _rewards.size(); ++i) {
        _out << FormatReward(_rewards[i].first, _rewards[i].second) << "\n";
    }
    if (_rewards.size() == rewardsBefore) return;
    // A reward starts a new NFT refresh and balance pass; the next level waits for it, as a player would, so
    // the pass's balance answers do not cross the next reward's.
    _listed = _emptyWallet = _failed = false;
    PacedFrames::RunUntil(frontend, WAIT_SECONDS, [this] { return _listed || _emptyWallet || _failed; });
}
