#include "app/HeadlessWalletSession.h"

#include <chrono>
#include <functional>
#include <ostream>
#include <thread>

#include "engine/frontend/HeadlessFrontend.h"
#include "sdk/core/VeyraController.h"
#include "sdk/setup/VeyraSdkSetup.h"
#include "sdk/ui/PopupBaseBehaviour.h"
#include "sdk/ui/QrConnectPopup.h"
#include "sdk/wallet/session/VeyraWalletConnect.h"

using VeyraSDK::Scripts::VeyraController;
using VeyraSDK::Scripts::WalletConnectClient;
using VeyraSDK::Scripts::UI::PopupBaseBehaviour;
using VeyraSDK::Scripts::UI::QrConnectPopup;
using VeyraSDK::Scripts::Wallet::Session::VeyraWalletConnect;

namespace {

// Frames 10 ms of real time apart until the condition holds or the seconds are up.
bool RunUntil(engine::HeadlessFrontend& frontend, int seconds, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        frontend.RunFrames(1);
    }
    return done();
}

VeyraWalletConnect* CurrentClient() {
    VeyraController* sdk = VeyraController::Instance();
    return sdk != nullptr ? dynamic_cast<VeyraWalletConnect*>(sdk->WalletConnectInstance()) : nullptr;
}

} // namespace

HeadlessWalletSession::HeadlessWalletSession(std::ostream& out, bool connect, bool disconnect)
    : _out(out),
      _connect(connect),
      _disconnect(disconnect) {
    _tokens.push_back(VeyraController::WalletConnectedToPolygon().Add([this](std::string) { _connected = true; }));
    _tokens.push_back(
        VeyraController::WalletConnectedToNotPolygon().Add([this](std::string, int32_t) { _connected = true; }));
    _tokens.push_back(VeyraController::WalletDisconnected().Add([this](std::string) { _disconnected = true; }));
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
    PopupBaseBehaviour::PopupOpened().Remove(_popupOpened);
    _tokens.clear();
}

void HeadlessWalletSession::BeforeLevels(engine::HeadlessFrontend& frontend, bool sdkBound) {
    using VeyraSDK::Scripts::Setup::VeyraSdkSetup;
    if (!sdkBound) {
        if (_connect) _out << "wallet: not connected (no backend in the settings, so no SDK)\n";
        return;
    }
    // A wallet saved by an earlier run is restored during the SDK's initialisation, after the backend login.
    RunUntil(frontend, SDK_WAIT_SECONDS, [] { return VeyraSdkSetup::SdkInitialized(); });
    if (!VeyraSdkSetup::SdkInitialized()) {
        if (_connect) _out << "wallet: not connected (the SDK did not start: no backend login)\n";
        return;
    }
    // The restored connection's own event comes a tick later; it is not the answer awaited below.
    frontend.RunFrames(2);
    _connected = false;
    _disconnected = false;
    if (VeyraController::IsConnected()) {
        _out << "wallet: restored " << VeyraController::WalletData().WalletAddress << "\n";
    }
    if (_connect) Connect(frontend);
    if (_disconnect) Disconnect(frontend);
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
    if (!RunUntil(frontend, ANSWER_WAIT_SECONDS, [] { return VeyraController::IsSocketConnected(); })) {
        _out << "wallet: not connected (the wallet-session client never got ready)\n";
        return;
    }
    VeyraWalletConnect* client = CurrentClient();
    uint64_t rejectedToken = 0;
    if (client != nullptr) {
        rejectedToken = client->SessionRejected.Add([this](WalletConnectClient*, std::string) { _rejected = true; });
    }
    sdk->OnConnectClicked();
    RunUntil(frontend, ANSWER_WAIT_SECONDS, [this] { return _connected || _rejected; });
    // The client may have been replaced meanwhile; only a live one still holds the subscription.
    if (client != nullptr && CurrentClient() == client) client->SessionRejected.Remove(rejectedToken);
    if (_connected) {
        _out << "wallet: connected " << VeyraController::WalletData().WalletAddress << " chain "
             << VeyraController::WalletData().ConnectedChainId << "\n";
    } else if (_rejected) {
        _out << "wallet: rejected\n";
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
    if (RunUntil(frontend, SDK_WAIT_SECONDS, [this] { return _disconnected; })) {
        _out << "wallet: disconnected\n";
    } else {
        _out << "wallet: not disconnected (no answer in " << SDK_WAIT_SECONDS << " s)\n";
    }
}
