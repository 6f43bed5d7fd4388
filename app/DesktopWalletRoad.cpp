/*
 * Drives the wallet panel as a state machine: each Step call does at most one stage's work, and Go
 * moves to the next stage. The event handlers added in the constructor just record what arrived in
 * fields, and Step reads those fields when the matching stage comes up. A click spans several Step
 * calls (press, release, cooldown), and stages confirm its effect by looking at the panel or the
 * SDK again, not by trusting the press. Stages that wait on the SDK or the wallet compare real
 * time with STEP_SECONDS, and GiveUp ends the road through the same Done stage as a full walk.
 */
#include "app/DesktopWalletRoad.h"

#include <filesystem>
#include <ostream>

#include "app/HeadlessWallet.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/frontend/desktop/DesktopFrontend.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/Game.h"
#include "sdk/core/VeyraController.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletEvents.h"
#include "sdk/ui/NftImageBehaviour.h"
#include "sdk/ui/NftImagesView.h"
#include "sdk/ui/QrConnectPopup.h"
#include "sdk/ui/VeyraViewController.h"

using VeyraSDK::Scripts::NftDataPtr;
using VeyraSDK::Scripts::VeyraController;
using VeyraSDK::Scripts::VeyraSdk;
using VeyraSDK::Scripts::WalletEvents;
using VeyraSDK::Scripts::UI::QrConnectPopup;
using VeyraSDK::Scripts::UI::VeyraViewController;

namespace {

// Levels the road lets the autoplay play for a win before it disconnects anyway.
constexpr int MAX_LEVELS = 3;
// Frames after a click before the road looks again.
constexpr int COOLDOWN_FRAMES = 12;

// Depth-first search that tests the root before its children and returns the first match, or null.
// It does not look at whether an object is active, so callers that care check ActiveInHierarchy
// themselves.
engine::GameObject* FindIn(engine::GameObject& root, const std::string& name) {
    if (root.Name() == name) return &root;
    for (engine::GameObject* child : root.Children())
        if (engine::GameObject* found = FindIn(*child, name)) return found;
    return nullptr;
}

// The panel's object is inactive while collapsed, and OpenPanel and ClosePanel rely on getting the
// view in that state too. Null until the SDK's controller exists.
VeyraViewController* View() {
    VeyraController* sdk = VeyraController::Instance();
    return sdk != nullptr ? sdk->GetGameObject().GetComponentInChildren<VeyraViewController>(true) : nullptr;
}

// No view and no current screen both give an empty string, so comparing the result with a screen
// name simply fails and needs no null check.
std::string CurrentScreen() {
    VeyraViewController* view = View();
    return view != nullptr && view->CurrentScreen() != nullptr ? view->CurrentScreen()->Name() : "";
}

} // namespace

DesktopWalletRoad::DesktopWalletRoad(std::ostream& out, std::string selectNft, std::string screenshotDir, bool copyLink,
                                     int connectAfterSeconds)
    : _out(out),
      _selectNft(std::move(selectNft)),
      _screenshotDir(std::move(screenshotDir)),
      _since(std::chrono::steady_clock::now()),
      _connectAfterSeconds(connectAfterSeconds),
      _copyLink(copyLink) {
    WalletEvents& wallet = VeyraSdk::Current().Part<WalletEvents>();
    // The order of these pushes matters: the destructor removes the handlers by index, 0 for the
    // list, 1 for the count and 2 for the rewards. A new subscription belongs at the end, with its
    // own Remove.
    _tokens.push_back(wallet.AllNftDatasUpdateCompleted.Add([this](std::vector<NftDataPtr> list) {
        _list = std::move(list);
        _listed = true;
    }));
    _tokens.push_back(wallet.WalletNftCountReceived.Add([this](int count) {
        if (count < 1) _emptyWallet = true;
    }));
    _tokens.push_back(wallet.RewardsForLevelReceived.Add(
        [this](std::string returned, std::string earned) { _rewards.emplace_back(returned, earned); }));
    _codeRejectedToken = VeyraController::ConnectionCodeRejected().Add([this] { _codeRejected = true; });
    if (!_screenshotDir.empty()) {
        // With an error_code, a directory that cannot be made does not throw out of the
        // constructor.
        std::error_code ignored;
        std::filesystem::create_directories(_screenshotDir, ignored);
    }
}

// The handlers capture this, so they must be gone before the object's fields are.
DesktopWalletRoad::~DesktopWalletRoad() {
    WalletEvents& wallet = VeyraSdk::Current().Part<WalletEvents>();
    wallet.AllNftDatasUpdateCompleted.Remove(_tokens[0]);
    wallet.WalletNftCountReceived.Remove(_tokens[1]);
    wallet.RewardsForLevelReceived.Remove(_tokens[2]);
    VeyraController::ConnectionCodeRejected().Remove(_codeRejectedToken);
}

// Restarts both the clock and the frame count, so every stage gets its own time limit and its own
// settling frames. Setting _stage directly would let a stage inherit the old ones.
void DesktopWalletRoad::Go(Stage stage) {
    _stage = stage;
    _since = std::chrono::steady_clock::now();
    _framesInStep = 0;
}

// Returning false lets WaitConnected go on to its own connected and timeout checks; true makes it
// skip them, which happens only once a shown code has been rejected.
bool DesktopWalletRoad::WaitForTheCode(engine::desktop::DesktopFrontend& frontend) {
    engine::GameObject* popup = Find("QrConnectPopup");
    const bool open = popup != nullptr && popup->ActiveInHierarchy();
    // _codeShown stays set after the popup closes, which is how a closed popup is told from one
    // that never opened.
    if (!open && !_codeShown) return false;
    if (open && !_codeShown) {
        // A desktop without a wallet app: the player scans the code with the wallet app on their phone.
        _codeShown = true;
        _codeFrames = 0;
        _out << "wallet: showing QR code" << std::endl;
    }
    ++_codeFrames;
    if (!_codeRejected) {
        // The settled code, for whoever plays the phone's part (its contents never reach the output).
        if (open && _codeFrames == 20) Picture(frontend, "qr-code");
        // _codeFrames grows by one per call, so each equality test here fires at one count only.
        // Calls skipped for a click are not counted: after a press at 30, one Step releases and 12
        // cool down, so the check at 40 comes 23 Steps after the press.
        if (open && _copyLink && _codeFrames == 30) ClickWhenUsable(frontend, "QrConnectCopyLinkButton");
        if (open && _copyLink && _codeFrames == 40) {
            engine::GameObject* text = Find("QrConnectInstruction");
            const bool copied = text != nullptr && text->GetComponent<engine::Text>() != nullptr &&
                                text->GetComponent<engine::Text>()->GetText() == QrConnectPopup::COPIED_TEXT;
            _out << (copied ? "wallet: link copied" : "wallet: link not copied") << std::endl;
        }
        return false;
    }
    // The popup is closed after a rejection, so nothing is left to picture or press.
    if (!open) {
        GiveUp("wallet: rejected");
        return true;
    }
    // The increment comes after the comparison: the picture is asked for on the 21st call, and the
    // close button is first tried on the 23rd, so the refusal is not closed before its picture.
    if (_rejectedFrames++ == 20) Picture(frontend, "qr-rejected");
    if (_rejectedFrames > 22) ClickWhenUsable(frontend, "QrConnectPopupCloseButton");
    return true;
}

bool DesktopWalletRoad::TimedOut() const {
    return std::chrono::steady_clock::now() - _since > std::chrono::seconds(STEP_SECONDS);
}

void DesktopWalletRoad::GiveUp(const std::string& why) {
    _out << why << "\n";
    Go(Stage::Done);
}

// Searches anew on each call, so no object pointer is kept between frames. Only the tree under the
// SDK's own object is covered.
engine::GameObject* DesktopWalletRoad::Find(const std::string& name) const {
    VeyraController* sdk = VeyraController::Instance();
    return sdk != nullptr ? FindIn(sdk->GetGameObject(), name) : nullptr;
}

// False also covers a missing object, one without a Button or RectTransform, and a button not yet
// interactable; callers simply try again on a later Step.
bool DesktopWalletRoad::ClickWhenUsable(engine::desktop::DesktopFrontend& frontend, const std::string& name) {
    engine::GameObject* object = Find(name);
    engine::Button* button = object != nullptr ? object->GetComponent<engine::Button>() : nullptr;
    if (button == nullptr || !button->IsInteractable()) return false;
    const engine::RectTransform* rect = object->GetComponent<engine::RectTransform>();
    return rect != nullptr && _click.Press(frontend, *rect);
}

// A request made while another is pending is dropped, not queued, so steps that need a picture
// leave frames between it and their next click.
void DesktopWalletRoad::Picture(engine::desktop::DesktopFrontend& frontend, const std::string& name) {
    if (_screenshotDir.empty() || frontend.ScreenshotPending()) return;
    frontend.RequestScreenshot((std::filesystem::path(_screenshotDir) / (name + ".png")).string());
}

void DesktopWalletRoad::Step(engine::desktop::DesktopFrontend& frontend, engine::Engine& engine) {
    // Press and release fall in different Step calls, so at least one frame runs with the button
    // held down.
    if (_click.Pending()) {
        _click.Release();
        // The click's effect shows a frame or two later; nothing else is pressed before it has.
        _cooldown = COOLDOWN_FRAMES;
        return;
    }
    // Returning here also holds back _framesInStep and the win or loss tracking, while the
    // real-time limit in TimedOut keeps running.
    if (_cooldown > 0) {
        --_cooldown;
        return;
    }
    // A reward is told whenever it comes.
    for (; _rewardsShown < _rewards.size(); ++_rewardsShown) {
        _out << HeadlessWallet::FormatReward(_rewards[_rewardsShown].first, _rewards[_rewardsShown].second) << "\n";
    }
    game::Game* g = game::Singleton::Get<game::Game>(engine);
    const std::string state = g != nullptr ? g->CurrentState() : "";
    // Counts only on a change of state, so a "win" that lasts 100 frames adds one level, not 100.
    if (state != _lastState) {
        if (state == "win" || state == "loss") ++_levelsEnded;
        _lastState = state;
    }
    ++_framesInStep;
    // Each screen stays a few frames before it is pressed, so its picture is the settled one.
    const bool settled = _framesInStep > 20;
    VeyraViewController* view = View();
    switch (_stage) {
    case Stage::WaitSdk:
        // Later stages use view without a null check, so this stage must not be left before the
        // view exists.
        if (VeyraController::Instance() != nullptr && VeyraController::Instance()->IsInitialized() && view != nullptr) {
            if (VeyraController::IsConnected())
                _out << "wallet: restored " << VeyraController::WalletData().WalletAddress << "\n";
            _sdkUp = std::chrono::steady_clock::now();
            Go(Stage::OpenPanel);
        } else if (TimedOut()) {
            GiveUp("wallet: not connected (the SDK did not start)");
        }
        return;
    case Stage::OpenPanel:
        if (view->GetGameObject().ActiveSelf()) {
            Go(VeyraController::IsConnected() ? Stage::WaitList : Stage::Connect);
        } else if (settled && state == "frontend") {
            Picture(frontend, "1-collapsed");
            // The picture is first asked for at count 21 and the press first tried at 23, which
            // gives the screenshot time before the panel changes. Other stages use the same gap.
            if (_framesInStep > 22) ClickWhenUsable(frontend, "UncollapseButton");
        }
        return;
    case Stage::Connect:
        // Without resetting _since, a 60 second delay could use up the 30 second limit before the
        // button was ever tried.
        if (!_pressDue) {
            // The step's own wait starts once the press is due.
            if (std::chrono::steady_clock::now() - _sdkUp < std::chrono::seconds(_connectAfterSeconds)) return;
            _pressDue = true;
            _since = std::chrono::steady_clock::now();
        }
        if (settled && Find("ConnectButton") != nullptr && Find("ConnectButton")->ActiveInHierarchy()) {
            Picture(frontend, "2-not-connected");
            if (_framesInStep > 22 && ClickWhenUsable(frontend, "ConnectButton")) Go(Stage::WaitConnected);
        }
        // The press above may just have moved the road to WaitConnected, so the stage is checked
        // again.
        if (_stage == Stage::Connect && TimedOut()) {
            GiveUp(VeyraController::AnySupportedWalletInstalled() || VeyraController::ConnectsByCode()
                       ? "wallet: not connected (the wallet-session client never got ready)"
                       : "wallet: not connected (no supported wallet app is installed)");
        }
        return;
    case Stage::WaitConnected:
        // Goes first so that a rejection is handled before the connection and timeout checks
        // below.
        if (WaitForTheCode(frontend)) return;
        if (VeyraController::IsConnected()) {
            _out << "wallet: connected " << VeyraController::WalletData().WalletAddress << " chain "
                 << VeyraController::WalletData().ConnectedChainId << "\n";
            Go(Stage::WaitList);
        } else if (TimedOut()) {
            GiveUp("wallet: not connected (no answer from the wallet in " + std::to_string(STEP_SECONDS) + " s)");
        }
        return;
    case Stage::WaitList:
        // Either flag may have been set long before this stage, since the handlers listen from
        // construction on. An empty list prints a count of 0 and skips the picking.
        if (_listed || _emptyWallet) {
            for (const NftDataPtr& nft : _list)
                _out << HeadlessWallet::FormatNft(*nft) << "\n";
            _out << "nfts: " << _list.size() << "\n";
            Go(_list.empty() ? Stage::ClosePanel : Stage::OpenList);
        } else if (TimedOut()) {
            GiveUp("nfts: none (no answer in time)");
        }
        return;
    case Stage::OpenList:
        if (CurrentScreen() == "NftsListPanel") {
            Go(Stage::Pick);
        } else if (settled &&
                   (ClickWhenUsable(frontend, "SelectNftButton") || ClickWhenUsable(frontend, "ChangeNftButton"))) {
            // Spaces the tries at least 21 counted Steps apart. Go is not used, because it would
            // also restart the time limit that covers all tries together.
            _framesInStep = 0;
        } else if (TimedOut()) {
            GiveUp("nft: the NFT list could not be opened");
        }
        return;
    case Stage::Pick: {
        std::vector<VeyraSDK::Scripts::UI::NftImageBehaviour*> items = view->NftImages()->Items();
        // Data on the last item is taken as the sign that the earlier ones are filled too; the
        // search below reads their NftId without a check.
        const bool filled = items.size() == _list.size() && !items.empty() && items.back()->Data() != nullptr;
        if (!filled || !settled) {
            if (TimedOut()) GiveUp("nft: the NFT list was not shown");
            return;
        }
        VeyraSDK::Scripts::UI::NftImageBehaviour* target = nullptr;
        // With no id asked for, only the first item passes the test. With an id, the loop runs on,
        // so the last match would win.
        for (VeyraSDK::Scripts::UI::NftImageBehaviour* item : items)
            if (_selectNft.empty() ? target == nullptr : item->Data()->NftId == _selectNft) target = item;
        if (target == nullptr) {
            _out << "nft: " << _selectNft << " not in the list\n";
            Go(Stage::ClosePanel);
            return;
        }
        // Tested before any press, so an NFT that is already selected is not clicked, and a click
        // made below is confirmed here on a later Step.
        if (target->Selected()) {
            _out << "nft: " << target->Data()->NftId << " selected\n";
            Go(Stage::ClosePanel);
            return;
        }
        Picture(frontend, "3-nft-list");
        const engine::RectTransform* rect = target->GetGameObject().GetComponent<engine::RectTransform>();
        // Tries at counts 30, 60, 90 and so on, leaving the selection time to show before another
        // press.
        if (_framesInStep > 22 && _framesInStep % 30 == 0 && rect != nullptr) _click.Press(frontend, *rect);
        return;
    }
    case Stage::ClosePanel:
        // The list screen has to be left with its back button before the collapse button is tried.
        if (CurrentScreen() == "NftsListPanel") {
            if (settled) ClickWhenUsable(frontend, "BackButton");
        } else if (!view->GetGameObject().ActiveSelf()) {
            Go(Stage::Playing);
        } else if (_framesInStep > 40) {
            Picture(frontend, "4-nft-selected");
            if (_framesInStep > 42) ClickWhenUsable(frontend, "CollapseButton");
        }
        return;
    case Stage::Playing:
        if (_levelsEnded == 0) return;
        // A reward is waited for only when the level was won with an NFT selected.
        if (_lastState == "win" && !VeyraController::WalletData().SelectedNftData()->NftId.empty()) {
            Go(Stage::WaitReward);
        } else if (_levelsEnded >= MAX_LEVELS || _list.empty()) {
            Go(Stage::OpenToDisconnect);
        } else if (state == "game") {
            _levelsEnded = 0; // another try for a win
        }
        return;
    case Stage::WaitReward:
        // Rewards are printed earlier in Step, so one that came before this stage counts at once.
        // A missing reward does not end the road: the wallet is still disconnected.
        if (_rewardsShown > 0) {
            Picture(frontend, "5-reward");
            Go(Stage::OpenToDisconnect);
        } else if (TimedOut()) {
            Go(Stage::OpenToDisconnect);
        }
        return;
    case Stage::OpenToDisconnect:
        if (view->GetGameObject().ActiveSelf()) {
            Go(Stage::Disconnect);
        } else if (state == "frontend" && settled) {
            ClickWhenUsable(frontend, "UncollapseButton");
        }
        return;
    case Stage::Disconnect:
        if (Find("DisconnectWalletPopup") != nullptr && Find("DisconnectWalletPopup")->ActiveInHierarchy()) {
            Go(Stage::Confirm);
        } else if (settled) {
            // The panel has a differently named disconnect button for each of its states, so the
            // active one is looked for, and the loop stops after one press.
            for (const char* name : {"NftSelectedDisconnectButton", "NoNftSelectedDisconnectButton",
                                     "HasNoNftDisconnectButton", "NotPolygonDisconnectButton"}) {
                engine::GameObject* o = Find(name);
                if (o != nullptr && o->ActiveInHierarchy() && ClickWhenUsable(frontend, name)) break;
            }
        }
        if (TimedOut()) GiveUp("wallet: not disconnected (no disconnect button)");
        return;
    case Stage::Confirm:
        if (settled && ClickWhenUsable(frontend, "DisconnectConfirmButton")) Go(Stage::WaitDisconnected);
        return;
    case Stage::WaitDisconnected:
        // Waits for the screen as well as the connection, so the picture shows the panel already
        // switched over.
        if (!VeyraController::IsConnected() && CurrentScreen() == "UnCollapsedNotConnectedPanel") {
            Picture(frontend, "6-disconnected");
            _out << "wallet: disconnected\n";
            Go(Stage::Done);
        } else if (TimedOut()) {
            GiveUp("wallet: not disconnected (no answer in time)");
        }
        return;
    case Stage::Done:
        return;
    }
}
