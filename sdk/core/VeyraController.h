#pragma once
// The SDK's orchestrator: a component on the SDK's scene object (template "Veyra/VeyraController", kept across
// scene loads). On the first successful backend login it initialises the SDK: the selected NFT cleared, a
// fresh wallet-session client, the subscriptions, the controllers created and initialised in their order, a
// saved wallet restored. Then it owns the wallet connection and forwards pause, resume and quit. Everything
// runs on the frame loop. The static API is the facade over the current engine's SDK (VeyraSdk).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "sdk/core/ControllerInterfaces.h"
#include "sdk/core/VeyraHub.h"
#include "sdk/core/WalletConnectClient.h"

namespace engine {
class Engine;
class Templates;
} // namespace engine

namespace VeyraSDK::Scripts {

class SdkLogger;
class SdkRegistry;
class VeyraSdk;

struct VeyraControllerOptions {
    VeyraHub* hub = nullptr;                   // default: this engine's SDK's
    const SdkRegistry* registry = nullptr;     // default: this engine's SDK's
    std::string walletConnectTemplate;         // the client's object template; none: no client is made
    IViewController* viewController = nullptr; // the panel's, initialised last
    engine::Event<>* loggedIn = nullptr;       // default: VQPlatformController::SolvoPlatformLoggedIn
    std::function<void()> disposePlatform;     // default: VQPlatformController::Dispose
    // Hands work to the frame loop for a later tick; default: this engine's SDK's dispatcher.
    std::function<void(std::function<void()>)> post;
    SdkLogger* logger = nullptr;   // default: this engine's SDK's
    std::string testWalletAddress; // debug key C
    bool debugKeys = false;        // C, D and N are looked at on every frame tick
    // A desktop build: with no wallet app installed, connecting shows the connection URI as a QR code.
    bool connectByCode = false;
};

class VeyraController : public engine::Component, public IHubController {
public:
    static constexpr int32_t POLYGON_CHAIN_ID = VeyraHub::POLYGON_CHAIN_ID;
    static constexpr const char* TEMPLATE_PATH = "Veyra/VeyraController";
    // Real seconds a press waits for the wallet's answer before its session is given up.
    static constexpr double CONNECT_WAIT_SECONDS = 120.0;

    explicit VeyraController(VeyraControllerOptions options = {});
    ~VeyraController() override;

    // ---- class-wide API (the current engine's SDK)
    static VeyraHub& Hub();
    static Scripts::WalletData& WalletData() { return Hub().WalletData(); }
    static bool IsConnected() { return Hub().IsConnected(); }
    static bool IsSocketConnected() { return Hub().IsSocketConnected(); }
    static bool AnySupportedWalletInstalled() { return Hub().AnySupportedWalletInstalled(); }
    static void SubscribeToInit(std::function<void()> action) { Hub().SubscribeToInit(std::move(action)); }
    static bool IsConnectedToPolygon() { return Hub().IsConnectedToPolygon(); }
    static engine::Event<>& Initialized() { return Hub().Initialized; }
    static engine::Event<>& WalletPrepared() { return Hub().WalletPrepared; }
    static engine::Event<ErrorReason>& Error() { return Hub().Error; }
    static engine::Event<>& SocketDisconnected() { return Hub().SocketDisconnected; }
    static engine::Event<std::string, int32_t>& WalletConnectedToNotPolygon() {
        return Hub().WalletConnectedToNotPolygon;
    }
    static engine::Event<std::string>& WalletConnectedToPolygon() { return Hub().WalletConnectedToPolygon; }
    static engine::Event<std::string>& WalletDisconnected() { return Hub().WalletDisconnected; }
    static engine::Event<>& WalletEndedSession() { return Hub().WalletEndedSession; }
    static engine::Event<NftDataPtr>& NftSelected() { return Hub().NftSelected; }
    static bool ConnectsByCode() { return Hub().ConnectsByCode(); }
    static engine::Event<std::string>& ConnectionCodeShown() { return Hub().ConnectionCodeShown; }
    static engine::Event<>& ConnectionCodeRejected() { return Hub().ConnectionCodeRejected; }
    static engine::Event<>& ConnectionCodeClosed() { return Hub().ConnectionCodeClosed; }
    static engine::Event<>& ConnectWaiting() { return Hub().ConnectWaiting; }
    static engine::Event<ConnectWaitEnd>& ConnectWaitEnded() { return Hub().ConnectWaitEnded; }
    static bool AwaitingWallet() { return Hub().AwaitingWallet(); }

    // Registers the template "Veyra/VeyraController": the orchestrator with these options (the wallet client's
    // template from the registry when the options name none), then every object part of the registry.
    static void RegisterTemplate(engine::Templates& templates, VeyraControllerOptions options);
    // Start-up hook before the first scene: instantiates the template once and keeps it across scene loads.
    static VeyraController* Initialize(engine::Engine& engine);
    // The orchestrator Initialize made for the current engine; none before, or once it is destroyed.
    static VeyraController* Instance();

    // ---- this orchestrator
    bool IsInitialized() const override { return _isInitialized; }
    void Init() override;
    void Dispose() override;
    void SetViewController(IViewController* viewController) { _options.viewController = viewController; }
    VeyraHub& OwnHub() const { return *_hub; }
    WalletConnectClient* WalletConnectInstance() const { return _walletConnectInstance.Get(); }
    const std::vector<IController*>& Controllers() const { return _controllers; }
    const std::vector<IMono*>& Monos() const { return _monos; }

    // Handlers of the other parts' events (SdkRegistry links them).
    void OnWalletPrepared();
    void OnAnySupportedWalletInstalled(bool installed);
    void OnSelectedNftGone();
    void OnError();
    void OnRemoteValuesActivated();
    void OnConnectClicked() { OpenDeepLink(); }
    void OnDisconnectClicked() { DisconnectWallet(); }
    void OnNftSelected(NftDataPtr nftData);
    void OnSessionConnect(WalletConnectClient* sender, WalletConnectSession session);
    void OnSessionDisconnect(WalletConnectClient* sender);
    // The wallet changed the accounts or chain: WalletData follows, and the connection events are raised again
    // (the NFT list follows them: refreshed on Polygon, cleared off it).
    void OnSessionUpdate(WalletConnectClient* sender, WalletConnectSession session);
    void OnSessionRejected(WalletConnectClient* sender, std::string message);
    void OnConnectionCodeClosed();
    // The player gave up waiting for the wallet: the session ends, the next press makes a fresh one.
    void OnCancelConnectClicked();
    // The connection code is shown and the session waits for the phone's wallet.
    bool ShowingConnectionCode() const { return _showingCode; }

    void OpenDeepLink();
    void DisconnectWallet();
    // Asks the connected wallet to sign the text (personal_sign); done runs once on the frame loop with the
    // signature (a 0x text) or why there is none.
    void SignMessage(const std::string& text, std::function<void(WalletAnswer)> done);

    // Engine notifications.
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    void ClearSelectedNft();
    void HandleWalletConnectInit();
    void HandleSavedWalletData();
    void Connected(bool isConnectedToPolygon);
    void Disconnected();
    void HandleDebugKeys();
    void EndWait(ConnectWaitEnd end);
    void Post(std::function<void()> work);
    // The SDK of this orchestrator's engine (from Awake on; before, looked up).
    VeyraSdk& Sdk() const;
    SdkLogger& Logger() const;
    const SdkRegistry& Registry() const;

    VeyraControllerOptions _options;
    VeyraSdk* _sdk = nullptr;
    VeyraHub* _hub;
    engine::Ref<WalletConnectClient> _walletConnectInstance;
    std::vector<std::unique_ptr<IController>> _ownedControllers;
    std::vector<IController*> _controllers;
    std::vector<IMono*> _monos; // of _ownedControllers
    bool _isInitialized = false;
    bool _subscribedToLogin = false;
    bool _quitForwarded = false;
    bool _autoConnectAfterReset = false;
    bool _connectedFromSavedData = false;
    bool _wentToWallet = false;
    bool _walletResponseReceived = false;
    bool _showingCode = false;
    double _waitDeadline = 0; // real time, while the hub says AwaitingWallet
    // Alive while this orchestrator is: posted work checks it, so nothing runs after it is gone.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace VeyraSDK::Scripts
