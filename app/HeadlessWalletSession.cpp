#include "app/HeadlessWalletSession.h"
#include "app/PacedFrames.h"

#include <memory>
#include <ostream>

#include "engine/frontend/HeadlessFrontend.h"
#include "sdk/core/VeyraController.h"
#include "sdk/core/WalletAccount.h"
#include "sdk/setup/VeyraSdkSetup.h"
#include "sdk/ui/PopupBaseBehaviour.h"
#include "sdk/ui/QrConnectPopup.h"

using VeyraSDK::Scripts::VeyraController;
using VeyraSDK::Scripts::WalletAnswer;
using VeyraSDK::Scripts::WalletConnectClient;
using VeyraSDK::Scripts::UI::PopupBaseBehaviour;
using VeyraSDK::Scripts::UI::QrConnectPopup;

namespace {

WalletConnectClient* CurrentClient() {
    VeyraController* sdk = VeyraController::Instance();
    return sdk != nullptr ? sdk->WalletConnectInstance() : nullptr;
}

} // namespace

HeadlessWalletSession::HeadlessWalletSession(std::ostream& out, bool connect, bool disconnect,
                                             std::optional<std::string> signMessage, int connectAfterSeconds)
    : _out(out),
      _connect(connect),
      _connectAfterSeconds(connectAfterSeconds),
      _disconnect(disconnect),
      _signMessage(std::move(signMessage)) {
    _tokens.push_back(VeyraController::WalletConnectedToPolygon().Add(
        [this](std::string) { OnConnected(VeyraController::POLYGON_CHAIN_ID); }));
    _tokens.push_back(
        VeyraController::WalletConnectedToNotPolygon().Add([this](std::string, int32_t chain) { OnConnected(chain); }));
    _tokens.push_back(VeyraController::WalletDisconnected().Add([this](std::string) {
        _disconnected = true;
        _shownChain = 0;
    }));
    _tokens.push_back(
        VeyraController::WalletEndedSession().Add([this] { _out << "wallet: disconnected by the wallet\n"; }));
    // A desktop without a wallet app shows the code for the phone's wallet; its contents carry the session key.
    _popupOpened = PopupBaseBehaviour::PopupOpened().Add([this](PopupBaseBehaviour* popup) {
        if (dynamic_cast<QrConnectPopup*>(popup) != nullptr) _out << "wallet: showing QR code\n";
    });
}

HeadlessWalletSession::~HeadlessWalletSession() { Unsubscribe(); }

void HeadlessWalletSession::Unsubscribe() {
    if (_tokens.empty()) return;
    VeyraController::WalletConnectedToPolygon().Remove(_tokens[0]);
    VeyraController::WalletConnectedToNotPolygon().Remove(_tokens[1]);
    VeyraController::WalletDisconnected().Remove(_tokens[2]);
    VeyraController::WalletEndedSession().Remove(_tokens[3]);
    PopupBaseBehaviour::PopupOpened().Remove(_popupOpened);
    _tokens.clear();
}

void HeadlessWalletSession::OnConnected(int32_t chainId) {
    _connected = true;
    // Once a connection is shown, a later one on another chain is the wallet switching chain.
    if (_shownChain != 0 && chainId != _shownChain) _out << "wallet: chain changed " << chainId << "\n";
    if (_shownChain != 0) _shownChain = chainId;
}

void HeadlessWalletSession::BeforeLevels(engine::HeadlessFrontend& frontend, bool sdkBound) {
    using VeyraSDK::Scripts::Setup::VeyraSdkSetup;
    if (!sdkBound) {
        if (_connect) _out << "wallet: not connected (no backend in the settings, so no SDK)\n";
        return;
    }
    // A wallet saved by an earlier run is restored during the SDK's initialisation, after the backend login.
    PacedFrames::RunUntil(frontend, SDK_WAIT_SECONDS,
                          [&frontend] { return VeyraSdkSetup::SdkInitialized(frontend.GetEngine()); });
    if (!VeyraSdkSetup::SdkInitialized(frontend.GetEngine())) {
        if (_connect) _out << "wallet: not connected (the SDK did not start: no backend login)\n";
        return;
    }
    // The restored connection's own event comes a tick later; it is not the answer awaited below.
    frontend.RunFrames(2);
    _connected = false;
    _disconnected = false;
    if (VeyraController::IsConnected()) {
        _out << "wallet: restored " << VeyraController::WalletData().WalletAddress << "\n";
        _shownChain = VeyraController::WalletData().ConnectedChainId;
    }
    if (_connect && _connectAfterSeconds > 0)
        PacedFrames::RunUntil(frontend, _connectAfterSeconds, [] { return false; });
    if (_connect) Connect(frontend);
    if (_signMessage) SignMessage(frontend);
    if (_disconnect) Disconnect(frontend);
}

void HeadlessWalletSession::SignMessage(engine::HeadlessFrontend& frontend) {
    VeyraController* sdk = VeyraController::Instance();
    // Shared: the wallet may still answer after the wait is over.
    auto answer = std::make_shared<std::optional<WalletAnswer>>();
    if (sdk == nullptr) {
        *answer = WalletAnswer{false, nullptr, "no SDK"};
    } else {
        sdk->SignMessage(*_signMessage, [answer](WalletAnswer a) { *answer = std::move(a); });
    }
    if (!PacedFrames::RunUntil(frontend, ANSWER_WAIT_SECONDS, [answer] { return answer->has_value(); })) {
        _out << "wallet: sign refused (no answer from the wallet in " << ANSWER_WAIT_SECONDS << " s)\n";
        return;
    }
    // What the SDK posted with the answer (a chain change, the wallet's end) is printed before the levels.
    frontend.RunFrames(2);
    const WalletAnswer& got = **answer;
    if (got.ok && got.result.is_string()) {
        _out << "wallet: signature " << got.result.get<std::string>() << "\n";
    } else {
        _out << "wallet: sign refused (" << (got.ok ? "the wallet's answer is not a signature" : got.error) << ")\n";
    }
}

void HeadlessWalletSession::Connect(engine::HeadlessFrontend& frontend) {
    VeyraController* sdk = VeyraController::Instance();
    // The panel's connect button is usable once a supported wallet app is installed (or, on a desktop, the code
    // for the phone's wallet can be shown) and the bridge is ready.
    if (!VeyraController::AnySupportedWalletInstalled() && !VeyraController::ConnectsByCode()) {
        _out << "wallet: not connected (no supported wallet app is installed)\n";
        return;
    }
    if (VeyraController::IsConnected()) {
        // A restored wallet has no live session: the first press lets it go, the second asks the wallet.
        sdk->OnConnectClicked();
        frontend.RunFrames(2);
        _disconnected = false;
    }
    if (!PacedFrames::RunUntil(frontend, ANSWER_WAIT_SECONDS, [] { return VeyraController::IsSocketConnected(); })) {
        _out << "wallet: not connected (the wallet-session client never got ready)\n";
        return;
    }
    WalletConnectClient* client = CurrentClient();
    uint64_t rejectedToken = 0;
    if (client != nullptr) {
        rejectedToken = client->SessionRejected.Add([this](WalletConnectClient*, std::string message) {
            _rejected = true;
            // The wallet's own words are outside text and stay out; the SDK's own refusal is said.
            _refusal = message == VeyraSDK::Scripts::WalletAccount::NOT_AN_ADDRESS ? message : std::string();
        });
    }
    sdk->OnConnectClicked();
    PacedFrames::RunUntil(frontend, ANSWER_WAIT_SECONDS, [this] { return _connected || _rejected; });
    // The client may have been replaced meanwhile; only a live one still holds the subscription.
    if (client != nullptr && CurrentClient() == client) client->SessionRejected.Remove(rejectedToken);
    if (_connected) {
        _out << "wallet: connected " << VeyraController::WalletData().WalletAddress << " chain "
             << VeyraController::WalletData().ConnectedChainId << "\n";
        _shownChain = VeyraController::WalletData().ConnectedChainId;
    } else if (_rejected) {
        _out << "wallet: rejected" << (_refusal.empty() ? "" : " (" + _refusal + ")") << "\n";
    } else {
        _out << "wallet: not connected (no answer from the wallet in " << ANSWER_WAIT_SECONDS << " s)\n";
    }
}

void HeadlessWalletSession::Disconnect(engine::HeadlessFrontend& frontend) {
    if (!VeyraController::IsConnected()) {
        _out << "wallet: disconnected (none was connected)\n";
        return;
    }
    _disconnected = false;
    VeyraController::Instance()->OnDisconnectClicked(); // as the panel's disconnect button does
    if (PacedFrames::RunUntil(frontend, SDK_WAIT_SECONDS, [this] { return _disconnected; })) {
        _out << "wallet: disconnected\n";
    } else {
        _out << "wallet: not disconnected (no answer in " << SDK_WAIT_SECONDS << " s)\n";
    }
}
