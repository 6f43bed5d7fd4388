#pragma once
// The dapp side of a WalletConnect v1 session, over the bridge transport and the payload cipher. Each
// Initialize makes a fresh session: a new handshake topic, client id and 32-byte key, none of them stored.
// The client fetches the wallet registry and picks its default wallet's entry; with the wait flag set it
// opens the bridge, subscribes to its client id and publishes the session request to the handshake topic.
// Once the wallet is chosen and the request was sent it raises WalletPrepared; a bridge that cannot be reached
// or a request that cannot be sent is tried again with a back-off (1 s doubling to 16 s). The wallet answers on
// the client id's topic. The bridge keeps an undelivered request for its time to live only, so a request older
// than that, less a margin, no longer counts as live.
//
// Frame loop only. Session events are raised from this component's frame tick, never from inside the
// socket's delivery, so a handler may destroy the client at once.
//
// The session key and the connection URI are never written to a log.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/PictureDecoder.h"
#include "sdk/core/WalletConnectClient.h"
#include "sdk/wallet/session/EventDelegator.h"
#include "sdk/wallet/session/JsonRpcRecords.h"
#include "sdk/wallet/session/WalletRegistry.h"
#include "sdk/wallet/session/WebSocketConnection.h"

namespace engine {
class DeploymentSettings;
class PreferencesStore;
class Templates;
class Services;
class UrlOpener;
class WebClient;
} // namespace engine

namespace VeyraSDK::Scripts {
class SdkLogger;
}

namespace VeyraSDK::Scripts::Wallet::Session {

class NativeWebSocketTransport;
class WalletListLoader;
struct MessageReceivedEventArgs;

// The template's settings of the client.
struct WalletConnectSettings {
    static constexpr const char* DEFAULT_BRIDGE = "https://bridge.walletconnect.org";

    Wallets defaultWallet = Wallets::MetaMask;
    bool waitForWalletOnStart = true;
    std::string customBridgeUrl; // blank: DEFAULT_BRIDGE
    int32_t chainId = 137;
    ClientMeta appData;
    std::string registryUrl; // the wallet registry's JSON file
    // How long the bridge keeps an undelivered message ("bridgeTtlSeconds"; the dev stack's ten minutes by default).
    int64_t bridgeTtlSeconds = 600;
};

// What the client uses of the platform; each may be missing (its part of the work is then skipped, with a log
// line) and must outlive the client.
struct WalletConnectPlatform {
    engine::UrlOpener* urlOpener = nullptr;
    engine::WebClient* web = nullptr;
    engine::PreferencesStore* preferences = nullptr;
    WebSocketFactory sockets;
    std::function<int64_t()> nowMs; // milliseconds of a steady clock; the system's when empty
};

class VeyraWalletConnect : public WalletConnectClient {
public:
    static constexpr const char* KEY_ACCOUNT = "Account";
    static constexpr size_t KEY_BYTES = 32;

    VeyraWalletConnect(WalletConnectSettings settings, WalletConnectPlatform platform);
    ~VeyraWalletConnect() override;

    // The settings and platform of a game: the bridge ("bridgeAddressTls" when set, else "bridgeAddress"), the
    // registry ("walletRegistry"), sockets verified against "caFile", the opener, web and preferences.
    static WalletConnectSettings SettingsFrom(const engine::DeploymentSettings& deployment);
    static WalletConnectPlatform PlatformFrom(engine::Services& services);
    static const char* WalletName(Wallets wallet);
    // The client's object template: an object carrying one client with these settings.
    static constexpr const char* TEMPLATE_NAME = "Veyra/WalletConnect";
    static void RegisterTemplate(engine::Templates& templates, WalletConnectSettings settings,
                                 WalletConnectPlatform platform);

    void Initialize() override;
    std::string ConnectionUri() const override;
    void OpenDeepLink() override;
    void OpenDeepLink(Wallets wallet) override;
    void Disconnect() override;
    // A JSON-RPC request to the wallet's peer id; a wallet that does not answer in REQUEST_SECONDS times out.
    void SendRequest(WalletRequest request, std::function<void(WalletAnswer)> done) override;
    static constexpr double REQUEST_SECONDS = 300.0;
    void FetchWalletList() override;
    bool WalletListReady() const override;
    std::vector<WalletChoice> WalletList() const override;
    static constexpr int64_t RETRY_FIRST_MS = 1000;
    static constexpr int64_t RETRY_MAX_MS = 16000;
    // A request this close to the bridge's time to live is not opened: the wallet may reach the bridge too late.
    static constexpr int64_t LIVE_MARGIN_MAX_SECONDS = 60;
    bool RequestIsLive() const override;

    bool Connected() const { return _connected; }
    bool Prepared() const { return _prepared; }
    // The session request went out on an open bridge.
    bool RequestSent() const { return _sessionRequestSent; }
    const WalletConnectSession& Session() const { return _session; }
    const WalletRegistryEntry* SelectedWallet() const { return _selectedWallet ? &*_selectedWallet : nullptr; }
    const engine::DecodedPicture* SelectedWalletIcon() const { return _walletIcon ? &*_walletIcon : nullptr; }
    const std::string& BridgeUrl() const { return _bridgeUrl; }
    const std::string& ClientId() const { return _clientId; }
    NativeWebSocketTransport* Transport() const { return _transport; }

    void Update() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    void StartSession();
    void OpenBridge();
    bool SendSessionRequest();
    // Sends the session request (reopening the bridge when it is closed); a failure is tried again later.
    void TrySessionRequest();
    void RetryLater(const std::string& why);
    int64_t NowMs() const;
    // This engine's SDK logger.
    SdkLogger& Logger();
    void FetchRegistry();
    void ChooseWallet(const WalletRegistry& registry);
    void MaybePrepared();
    bool Publish(const std::string& topic, const JsonRpcRequest& request);
    void OnTransportMessage(NativeWebSocketTransport* sender, const MessageReceivedEventArgs& args);
    void OnSessionResponse(JsonRpcEvent<WCSessionRequestResponse>& event);
    void OnSessionUpdate(JsonRpcEvent<WCSessionUpdate>& event);
    void Rejected(const std::string& message);
    void EndSession();
    // Runs in the next frame tick.
    void Raise(std::function<void()> raise);

    WalletConnectSettings _settings;
    WalletConnectPlatform _platform;
    std::string _bridgeUrl;
    std::string _handshakeTopic;
    std::string _clientId;
    std::vector<uint8_t> _key;
    int64_t _handshakeId = 0;
    std::string _peerId;
    WalletConnectSession _session;
    EventDelegator _eventDelegator;
    NativeWebSocketTransport* _transport = nullptr;
    std::optional<WalletRegistryEntry> _selectedWallet;
    std::optional<engine::DecodedPicture> _walletIcon;
    std::unique_ptr<WalletListLoader> _walletList; // for a chooser, made on its first ask
    bool _initialized = false;
    bool _sessionRequestSent = false; // on an open bridge
    bool _bridgeOpening = false;
    int64_t _sessionRequestSentMs = 0;
    int64_t _retryAtMs = 0; // 0: no retry due
    int64_t _retryDelayMs = RETRY_FIRST_MS;
    bool _walletChosen = false;
    bool _prepared = false;
    bool _connected = false;
    std::vector<std::function<void()>> _pendingEvents;
    struct PendingRequest {
        std::function<void(WalletAnswer)> done;
        double secondsLeft = REQUEST_SECONDS;
    };
    std::map<int64_t, PendingRequest> _requests; // by request id
    void FailRequests(const std::string& why);
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true); // web callbacks may outlive the client
};

} // namespace VeyraSDK::Scripts::Wallet::Session
