#pragma once
// The orchestrator's class-wide state: the wallet record, the connection flags and the SDK's public events.
// Each engine's SDK (VeyraSdk) owns one; VeyraController's static API reaches the current one. Frame loop,
// except that subscribing and unsubscribing are safe from any thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "sdk/core/ErrorReason.h"
#include "sdk/core/NftData.h"
#include "sdk/core/WalletData.h"

namespace VeyraSDK::Scripts {

// How a wait for the wallet's answer to a press ended.
enum class ConnectWaitEnd { Connected, TimedOut, Refused, Cancelled };

class VeyraHub {
public:
    static constexpr int32_t POLYGON_CHAIN_ID = 137;

    Scripts::WalletData& WalletData() { return _walletData; }
    const Scripts::WalletData& WalletData() const { return _walletData; }
    bool IsConnected() const { return _isConnected.load(); }
    void SetIsConnected(bool value) { _isConnected.store(value); }
    bool IsSocketConnected() const { return _isSocketConnected.load(); }
    void SetIsSocketConnected(bool value) { _isSocketConnected.store(value); }
    bool AnySupportedWalletInstalled() const { return _anySupportedWalletInstalled.load(); }
    void SetAnySupportedWalletInstalled(bool value) { _anySupportedWalletInstalled.store(value); }
    // A press opened the wallet and its answer has not come yet.
    bool AwaitingWallet() const { return _awaitingWallet.load(); }
    void SetAwaitingWallet(bool value) { _awaitingWallet.store(value); }
    bool IsInitialized() const { return _isInitialized.load(); }
    void SetIsInitialized(bool value) { _isInitialized.store(value); }
    // A desktop build: with no wallet app installed, connecting shows the session's connection URI as a QR code
    // for the wallet app on the player's phone to scan, instead of opening a deep link.
    void SetConnectsByCode(bool value) { _connectsByCode.store(value); }
    bool ConnectsByCode() const { return _connectsByCode.load() && !AnySupportedWalletInstalled(); }

    // Runs the action at once when the SDK is initialised; otherwise when Initialized is raised.
    void SubscribeToInit(std::function<void()> action);
    bool IsConnectedToPolygon() const { return _walletData.ConnectedChainId == POLYGON_CHAIN_ID; }

    engine::Event<> Initialized;
    engine::Event<> WalletPrepared;
    engine::Event<ErrorReason> Error;
    engine::Event<> SocketDisconnected;
    engine::Event<std::string, int32_t> WalletConnectedToNotPolygon; // (address, chain id)
    engine::Event<std::string> WalletConnectedToPolygon;             // (address)
    engine::Event<std::string> WalletDisconnected;                   // (address)
    // The wallet (not the SDK) ended the session; raised just before WalletDisconnected.
    engine::Event<> WalletEndedSession;
    engine::Event<NftDataPtr> NftSelected;
    // The code road (ConnectsByCode), raised directly on the frame loop. (connection URI): show it as a code; the
    // URI carries the session key, so it is never logged.
    engine::Event<std::string> ConnectionCodeShown;
    // The wallet refused the session of the code shown.
    engine::Event<> ConnectionCodeRejected;
    // The player closed the code (raised by the view): the pending session ends, the next press makes a fresh one.
    engine::Event<> ConnectionCodeClosed;
    // The deep-link road, raised directly on the frame loop: a press opened the wallet and waits for its answer, and
    // how that wait ended. A cancelled or timed-out wait ends its session, so the next press starts afresh.
    engine::Event<> ConnectWaiting;
    engine::Event<ConnectWaitEnd> ConnectWaitEnded;

private:
    Scripts::WalletData _walletData;
    std::atomic<bool> _isConnected{false};
    std::atomic<bool> _isSocketConnected{false};
    std::atomic<bool> _anySupportedWalletInstalled{false};
    std::atomic<bool> _isInitialized{false};
    std::atomic<bool> _awaitingWallet{false};
    std::atomic<bool> _connectsByCode{false};
};

} // namespace VeyraSDK::Scripts
