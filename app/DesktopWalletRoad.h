#pragma once
// The wallet's road in the window, walked through the SDK panel's own buttons with clicks pushed into SDL's
// queue: open the collapsed widget, connect the wallet, open the NFT list, pick an NFT, close the panel; the
// game's autoplay then plays; after a won level the reward toast comes; then the wallet is disconnected through
// the panel. It prints the same lines as the headless run, and can save a picture of every step. On a desktop
// without a wallet app, connecting shows a code for the phone's wallet: its picture is saved as "qr-code.png"
// once it is drawn, so a test or a script can play the phone; a refusal is pictured, closed and ends the road.
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/SdlClick.h"
#include "sdk/core/NftData.h"

namespace engine {
class Engine;
class GameObject;
namespace desktop {
class DesktopFrontend;
}
} // namespace engine

class DesktopWalletRoad {
public:
    // Real seconds any one step may wait for the SDK, the wallet or the backend before the road gives up.
    static constexpr int STEP_SECONDS = 30;

    // selectNft: the NFT to pick, empty for the first one; screenshotDir: where the steps' pictures go, empty
    // for none; copyLink: press the code's COPY LINK once it shows (the link goes on the desktop's clipboard);
    // connectAfterSeconds: real seconds after the SDK is up before connect is pressed.
    DesktopWalletRoad(std::ostream& out, std::string selectNft, std::string screenshotDir, bool copyLink = false,
                      int connectAfterSeconds = 0);
    ~DesktopWalletRoad();
    DesktopWalletRoad(const DesktopWalletRoad&) = delete;
    DesktopWalletRoad& operator=(const DesktopWalletRoad&) = delete;

    // Before every frame.
    void Step(engine::desktop::DesktopFrontend& frontend, engine::Engine& engine);
    // The game's autoplay may press play: the road is not using the front end.
    bool MayPlay() const { return _stage == Stage::Playing; }
    // Walked to its end, or given up.
    bool Done() const { return _stage == Stage::Done; }

private:
    enum class Stage {
        WaitSdk,
        OpenPanel,
        Connect,
        WaitConnected,
        WaitList,
        OpenList,
        Pick,
        ClosePanel,
        Playing,
        WaitReward,
        OpenToDisconnect,
        Disconnect,
        Confirm,
        WaitDisconnected,
        Done
    };

    void Go(Stage stage);
    bool TimedOut() const;
    // The code road of a desktop without a wallet app, while its popup shows; true while it holds the road.
    bool WaitForTheCode(engine::desktop::DesktopFrontend& frontend);
    void GiveUp(const std::string& why);
    engine::GameObject* Find(const std::string& name) const;
    // Clicks the named button once it can be used; true once clicked.
    bool ClickWhenUsable(engine::desktop::DesktopFrontend& frontend, const std::string& name);
    void Picture(engine::desktop::DesktopFrontend& frontend, const std::string& name);

    std::ostream& _out;
    std::string _selectNft;
    std::string _screenshotDir;
    Stage _stage = Stage::WaitSdk;
    std::chrono::steady_clock::time_point _since;
    std::chrono::steady_clock::time_point _sdkUp;
    int _connectAfterSeconds = 0;
    bool _pressDue = false;
    int _framesInStep = 0;
    SdlClick _click;
    int _cooldown = 0;
    bool _listed = false;
    bool _emptyWallet = false;
    std::vector<VeyraSDK::Scripts::NftDataPtr> _list;
    std::vector<std::pair<std::string, std::string>> _rewards; // (returned, earned)
    size_t _rewardsShown = 0;
    int _levelsEnded = 0;
    std::string _lastState;
    std::vector<uint64_t> _tokens;
    bool _copyLink = false;
    bool _codeShown = false;
    bool _codeRejected = false;
    int _codeFrames = 0;
    int _rejectedFrames = 0;
    uint64_t _codeRejectedToken = 0;
};
