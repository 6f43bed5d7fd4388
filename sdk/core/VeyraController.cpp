/*
 * Drives the wallet connection for one engine: it waits for the platform login, sets up the SDK's
 * controllers, owns the current wallet client and turns that client's events into hub state and
 * hub events. Awake binds the SDK and the hub, Start subscribes to the login, Init does the set-up
 * and Dispose undoes it. HandleWalletConnectInit is the hinge of the connection: it drops the
 * current client and makes a fresh one, and cancelling, timing out, disconnecting and some resumes
 * lead there. Connection flags on the hub change at once, while the matching connect and
 * disconnect events go out through Post.
 */
#include "sdk/core/VeyraController.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/core/Templates.h"
#include "platform/client/VQPlatformController.h"
#include "sdk/core/Extentions.h"
#include "sdk/core/MainThreadDispatcher.h"
#include "sdk/core/SdkRegistry.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletAccount.h"

namespace VeyraSDK::Scripts {

namespace {
const char* BoolText(bool value) { return value ? "True" : "False"; }
} // namespace

// With a hub in the options the controller is bound to it from here on; otherwise _hub stays null
// until Awake, and nothing that uses it may run before.
VeyraController::VeyraController(VeyraControllerOptions options) : _options(std::move(options)), _hub(_options.hub) {
    if (_hub) _hub->SetConnectsByCode(_options.connectByCode);
}

// facade: the current engine's SDK
VeyraHub& VeyraController::Hub() { return VeyraSdk::Current().Hub(); }

// facade: the current engine's SDK
VeyraController* VeyraController::Instance() { return VeyraSdk::Current().Controller(); }

void VeyraController::Awake() {
    _sdk = &VeyraSdk::Of(GetEngine());
    if (_hub) return;
    _hub = &_sdk->Hub();
    _hub->SetConnectsByCode(_options.connectByCode);
}

// Falls back to a lookup through the engine, so it also works before Awake has set _sdk.
VeyraSdk& VeyraController::Sdk() const { return _sdk ? *_sdk : VeyraSdk::Of(GetEngine()); }

// The timeout started in OnApplicationPause outlives this object if it has to: its callback checks
// this flag before it touches any member.
VeyraController::~VeyraController() { *_alive = false; }

void VeyraController::RegisterTemplate(engine::Templates& templates, VeyraControllerOptions options) {
    templates.Register(TEMPLATE_PATH, [options](engine::GameObject& root) {
        // Looked up when the template is instantiated, not when it is registered, so the object
        // gets the registry of the engine it is made in.
        const SdkRegistry& registry = options.registry ? *options.registry : VeyraSdk::Of(root.GetEngine()).Registry();
        // A copy for each instance: the captured options are shared by later instantiations and
        // must stay as registered.
        VeyraControllerOptions own = options;
        if (own.walletConnectTemplate.empty()) own.walletConnectTemplate = registry.WalletConnectTemplate;
        VeyraController& controller = root.AddComponent<VeyraController>(std::move(own));
        // The parts run after the controller is added, because each is handed that component.
        for (const SdkRegistry::ObjectPart& part : registry.ObjectParts())
            part(root, controller);
    });
}

// Gives one controller for each SDK: a second call returns the first one's. Null means that the
// template could not be instantiated or carried no controller, and in the second case the object
// just made is destroyed again.
VeyraController* VeyraController::Initialize(engine::Engine& engine) {
    VeyraSdk& sdk = VeyraSdk::Of(engine);
    if (VeyraController* existing = sdk.Controller()) return existing;
    engine::GameObject* object = engine.GetScene().Instantiate(TEMPLATE_PATH);
    if (object == nullptr) return nullptr;
    VeyraController* controller = object->GetComponent<VeyraController>();
    if (controller == nullptr) {
        engine.GetLog().Error(std::string("The template \"") + TEMPLATE_PATH + "\" carries no VeyraController");
        engine.GetScene().DestroyImmediate(object);
        return nullptr;
    }
    sdk.SetController(controller);
    engine.GetScene().DontDestroyOnLoad(*object);
    return controller;
}

SdkLogger& VeyraController::Logger() const { return _options.logger ? *_options.logger : Sdk().Logger(); }

const SdkRegistry& VeyraController::Registry() const {
    return _options.registry ? *_options.registry : Sdk().Registry();
}

// Both routes, the options' own post and the SDK's pending list, get the guarded work. State set
// before a Post is already in place when its event runs.
void VeyraController::Post(std::function<void()> work) {
    // The work reaches this controller's hub: it is dropped once the controller is gone (the SDK's list runs on
    // after its orchestrator is destroyed, a switch-off say).
    engine::Ref<VeyraController> self(this);
    std::function<void()> guarded = [self, work = std::move(work)] {
        if (self) work();
    };
    if (_options.post) {
        _options.post(std::move(guarded));
        return;
    }
    Sdk().Pending().Add(std::move(guarded), 0.0f, false);
}

void VeyraController::Start() {
    Logger().Log("Waiting to login");
    engine::Event<>& loggedIn =
        _options.loggedIn ? *_options.loggedIn : Platform::VQPlatformController::SolvoPlatformLoggedIn();
    loggedIn.Add(this, &VeyraController::Init);
    // Lets OnDestroy skip the removal when Start never ran.
    _subscribedToLogin = true;
}

// Runs on each login event, but only the first gets past the flag until Dispose clears it. The
// order matters: the NFT is reset before a saved one is restored, and the controllers are
// initialised before HandleSavedWalletData announces a connection they may listen for.
void VeyraController::Init() {
    if (_isInitialized) {
        Logger().Log("Veyra Already Initialized, Not Initializing Again");
        return;
    }
    Logger().Log("Logged in, now initializing the VEYRA");
    ClearSelectedNft();
    HandleWalletConnectInit();
    Registry().Subscribe(*this);
    _hub->ConnectionCodeClosed.Add(this, &VeyraController::OnConnectionCodeClosed);

    SdkRegistry::Controllers made = Registry().CreateControllers(Sdk());
    _ownedControllers = std::move(made.owned);
    _monos = std::move(made.monos);
    // This list holds plain pointers, so it is rebuilt whenever the owned controllers are
    // replaced. The view controller joins it but is not owned here.
    _controllers.clear();
    for (const auto& controller : _ownedControllers)
        _controllers.push_back(controller.get());
    if (_options.viewController) _controllers.push_back(_options.viewController);

    for (IController* controller : _controllers)
        controller->Init();
    HandleSavedWalletData();
    // Both flags are set before the event, so a listener that asks already sees an initialised
    // SDK.
    _isInitialized = true;
    _hub->SetIsInitialized(true);
    _hub->Initialized.Invoke();
}

// Does nothing before Init or on a second call. It takes back what Init subscribed and ends the
// controllers in the order in which they were initialised; a later login may then run Init again.
void VeyraController::Dispose() {
    if (!_isInitialized) return;
    Registry().Unsubscribe(*this);
    _hub->ConnectionCodeClosed.Remove(this, &VeyraController::OnConnectionCodeClosed);
    for (IController* controller : _controllers)
        controller->Dispose();
    if (_options.disposePlatform) {
        _options.disposePlatform();
    } else {
        Platform::VQPlatformController::Dispose();
    }
    _isInitialized = false;
    _hub->SetIsInitialized(false);
}

// Sets an empty record rather than null, because HandleSavedWalletData writes the NftId through
// this pointer.
void VeyraController::ClearSelectedNft() { _hub->WalletData().SetSelectedNftData(std::make_shared<NftData>()); }

// Ends the current client, if there is one, and makes the next. It may leave no client at all,
// with an empty or unusable template, so users of _walletConnectInstance check for null.
void VeyraController::HandleWalletConnectInit() {
    // A wait on the session that ends here is over: the wallet did not answer it.
    EndWait(ConnectWaitEnd::TimedOut);
    _wentToWallet = false;
    // A code on show belongs to the session that ends here; the view closes it on SocketDisconnected.
    _showingCode = false;
    // The handlers come off and the reference is cleared before the object is destroyed, so
    // nothing the old client raises on its way out comes back into this controller. On the first
    // call there is no old client and no SocketDisconnected is sent.
    if (WalletConnectClient* old = _walletConnectInstance.Get()) {
        old->SessionConnected.Remove(this, &VeyraController::OnSessionConnect);
        old->SessionDisconnected.Remove(this, &VeyraController::OnSessionDisconnect);
        old->SessionRejected.Remove(this, &VeyraController::OnSessionRejected);
        old->SessionUpdated.Remove(this, &VeyraController::OnSessionUpdate);
        old->WalletPrepared.Remove(this, &VeyraController::OnWalletPrepared);
        _walletConnectInstance.Reset();
        // The client's whole object, not only the component: a reset must leave no empty child behind.
        GetScene().DestroyImmediate(&old->GetGameObject());
        Logger().Log("Socket Disconnected");
        VeyraHub* hub = _hub;
        Post([hub] {
            hub->SetIsSocketConnected(false);
            hub->SocketDisconnected.Invoke();
        });
    }
    if (_options.walletConnectTemplate.empty()) return;
    engine::GameObject* object = GetScene().Instantiate(_options.walletConnectTemplate, &GetGameObject());
    WalletConnectClient* client = object ? object->GetComponent<WalletConnectClient>() : nullptr;
    if (client == nullptr) {
        Logger().LogError("The wallet client template \"" + _options.walletConnectTemplate +
                          "\" gave no wallet client");
        if (object) GetScene().DestroyImmediate(object);
        return;
    }
    _walletConnectInstance = client;
    // Subscribed before Initialize so that a client that is ready at once is not missed.
    // OnWalletPrepared can then run inside Initialize and, with an automatic connect pending, even
    // come back into this method through OpenDeepLink.
    client->WalletPrepared.Add(this, &VeyraController::OnWalletPrepared);
    client->Initialize();
    // Initialize may already have ended the client (a template that fails at once).
    if (_walletConnectInstance.Get() != client) return;
    client->SessionConnected.Add(this, &VeyraController::OnSessionConnect);
    client->SessionDisconnected.Add(this, &VeyraController::OnSessionDisconnect);
    client->SessionRejected.Add(this, &VeyraController::OnSessionRejected);
    client->SessionUpdated.Add(this, &VeyraController::OnSessionUpdate);
}

void VeyraController::OnWalletPrepared() {
    Logger().Log(std::string("Wallet Prepared, auto connect after reset:") + BoolText(_autoConnectAfterReset));
    // The flag is cleared before OpenDeepLink, which may set it again when the request is too old;
    // clearing it afterwards would lose that second try.
    if (_autoConnectAfterReset) {
        _autoConnectAfterReset = false;
        OpenDeepLink();
    }
    VeyraHub* hub = _hub;
    Post([hub] {
        hub->SetIsSocketConnected(true);
        hub->WalletPrepared.Invoke();
    });
}

// Starts a connection, or first clears the way for one. With a live session it goes round: the
// flag is set, the client disconnects, OnSessionDisconnect makes a fresh client, and its
// WalletPrepared calls this method again, now unconnected.
void VeyraController::OpenDeepLink() {
    Logger().Log(std::string("IsConnected:") + BoolText(_hub->IsConnected()));
    if (_hub->IsConnected()) {
        _autoConnectAfterReset = true;
        DisconnectWallet();
        return;
    }
    WalletConnectClient* client = _walletConnectInstance.Get();
    if (client != nullptr && !client->RequestIsLive()) {
        // The bridge may have dropped the prepared request: the wallet is opened on a fresh one once it is sent.
        Logger().Log("The session request is too old for the wallet; making a fresh one");
        _autoConnectAfterReset = true;
        HandleWalletConnectInit();
        return;
    }
    // Comes after the age check, so the code shown belongs to a request that is still live. No
    // wait is started on this path: there is no deadline, and OnCancelConnectClicked has no
    // effect.
    if (client != nullptr && _hub->ConnectsByCode()) {
        // No wallet app here to open: the wallet app on the player's phone scans the code. The game stays in front.
        _walletResponseReceived = false;
        _showingCode = true;
        Logger().Log("Showing the connection code");
        _hub->ConnectionCodeShown.Invoke(client->ConnectionUri());
        return;
    }
    // Tells the next resume that the player is coming back from the wallet, so OnApplicationPause
    // leaves time for an answer instead of resetting at once.
    _wentToWallet = true;
    _walletResponseReceived = false;
    if (client == nullptr) return;
    client->OpenDeepLink();
    _hub->SetAwaitingWallet(true);
    // Measured on the same clock that Update reads: a wait begun at 100 s ends in the first frame
    // at or after 100 + CONNECT_WAIT_SECONDS.
    _waitDeadline = GetEngine().GetTime().RealtimeSinceStartup() + CONNECT_WAIT_SECONDS;
    _hub->ConnectWaiting.Invoke();
}

// The first end wins, as the flag is cleared before the event. On a cancel, listeners get
// Cancelled, and the TimedOut that HandleWalletConnectInit sends right after finds no wait and is
// dropped.
void VeyraController::EndWait(ConnectWaitEnd end) {
    if (!_hub->AwaitingWallet()) return;
    _hub->SetAwaitingWallet(false);
    _hub->ConnectWaitEnded.Invoke(end);
}

void VeyraController::OnCancelConnectClicked() {
    if (!_hub->AwaitingWallet()) return;
    Logger().Log("Connecting cancelled");
    EndWait(ConnectWaitEnd::Cancelled);
    HandleWalletConnectInit();
}

void VeyraController::OnSessionRejected(WalletConnectClient*, std::string) {
    // The wallet's message stays out of the view: it is outside text. The client already made a fresh session.
    EndWait(ConnectWaitEnd::Refused);
    if (_showingCode) _hub->ConnectionCodeRejected.Invoke();
}

void VeyraController::OnConnectionCodeClosed() {
    // A connection or a reset has already cleared the flag, so a view that closes the code after a
    // success does not end the new session.
    if (!_showingCode) return;
    // The player gave up on this code: end its session, so the next press shows a fresh one.
    Logger().Log("Connection code closed");
    HandleWalletConnectInit();
}

// A live session is only asked to end here; the state changes later, when OnSessionDisconnect
// hears of it. An address restored from saved data has no session to end, so its state is cleared
// directly.
void VeyraController::DisconnectWallet() {
    Logger().Log(std::string("_connectedFromSavedData:") + BoolText(_connectedFromSavedData));
    if (!_connectedFromSavedData) {
        if (WalletConnectClient* client = _walletConnectInstance.Get()) client->Disconnect();
        return;
    }
    Disconnected();
    _connectedFromSavedData = false;
}

void VeyraController::OnSessionConnect(WalletConnectClient* sender, WalletConnectSession session) {
    // Any answer counts, even one refused below: the timeout started on resume then leaves the
    // client alone.
    _walletResponseReceived = true;
    _showingCode = false;
    Logger().Log("Session Connected Event Received");
    // Accounts may be empty, and front() on an empty list is undefined. Only the first account is
    // used.
    const std::string firstAccount = session.Accounts.empty() ? std::string() : session.Accounts.front();
    Logger().Log("sender:" + (sender ? sender->SenderText() : std::string()) + ":" +
                 "walletConnectSession.Accounts.Length:" + std::to_string(session.Accounts.size()) + ":" +
                 "walletConnectSession.Accounts[0]:" + firstAccount + ":" + "walletConnectSession.ChainId" +
                 std::to_string(session.ChainId) + ":" +
                 "walletConnectSession.NetworkId:" + std::to_string(session.NetworkId) + ":" +
                 ":walletConnectSession.WalletMetadata.URL:" + session.WalletMetadataUrl);
    if (firstAccount.empty() || !WalletAccount::IsAddress(firstAccount)) {
        // Whatever client brought it, an approval without an address never reaches the state, the stores or the
        // output: the wallet is told the session is over, and a fresh client waits for the next press.
        Logger().LogError(std::string("Refused the approval: ") +
                          (firstAccount.empty() ? WalletAccount::NO_ACCOUNT : WalletAccount::NOT_AN_ADDRESS));
        if (_showingCode) _hub->ConnectionCodeRejected.Invoke();
        EndWait(ConnectWaitEnd::Refused);
        // Only the current client is told to end; a null sender or an earlier client is passed
        // over.
        if (sender != nullptr && sender == _walletConnectInstance.Get()) {
            // Its end is this reset's own, not a disconnect of a connected wallet.
            sender->SessionDisconnected.Remove(this, &VeyraController::OnSessionDisconnect);
            sender->Disconnect();
        }
        HandleWalletConnectInit();
        return;
    }
    EndWait(ConnectWaitEnd::Connected);
    // Address and chain go in before Connected, whose posted event reads them from the hub.
    _hub->WalletData().WalletAddress = firstAccount;
    _hub->WalletData().ConnectedChainId = session.ChainId;
    // A live session replaces an address restored from an earlier run: ending it now goes to the wallet.
    _connectedFromSavedData = false;
    Connected(_hub->IsConnectedToPolygon());
}

void VeyraController::OnSessionUpdate(WalletConnectClient*, WalletConnectSession session) {
    // Updates count only during a connection, and one that changes neither account nor chain stops
    // below, so a repeated update does not announce the wallet again.
    if (!_hub->IsConnected() || session.Accounts.empty() || session.Accounts.front().empty()) return;
    Scripts::WalletData& wallet = _hub->WalletData();
    if (wallet.WalletAddress == session.Accounts.front() && wallet.ConnectedChainId == session.ChainId) return;
    Logger().Log("Session Updated: chain " + std::to_string(session.ChainId));
    // Worked out before the chain is overwritten, as it needs the old state: a move from Polygon
    // to chain 1 gives true and clears the NFT, a move from chain 1 to chain 5 gives false.
    const bool leftPolygon = _hub->IsConnectedToPolygon() && session.ChainId != POLYGON_CHAIN_ID;
    wallet.WalletAddress = session.Accounts.front();
    wallet.ConnectedChainId = session.ChainId;
    // As for a first connection off Polygon: no NFT is selected there.
    if (leftPolygon) ClearSelectedNft();
    Connected(_hub->IsConnectedToPolygon());
}

// Without a live session, done is called at once, before this method returns, with a failed
// answer. A restored address counts as no session, since no wallet stands behind it to sign.
void VeyraController::SignMessage(const std::string& text, std::function<void(WalletAnswer)> done) {
    WalletConnectClient* client = _walletConnectInstance.Get();
    if (client == nullptr || !_hub->IsConnected() || _connectedFromSavedData) {
        done(WalletAnswer{false, nullptr, "no wallet session is connected"});
        return;
    }
    Logger().Log("Asking the wallet to sign a message");
    client->SendRequest(WalletRequest::PersonalSign(text, _hub->WalletData().WalletAddress), std::move(done));
}

void VeyraController::OnSessionDisconnect(WalletConnectClient* sender) {
    _walletResponseReceived = true;
    Logger().Log(sender != nullptr && sender->EndedByWallet() ? "Disconnected by the wallet" : "Disconnected");
    // Posted ahead of the WalletDisconnected that Disconnected posts below, so the reason is
    // queued before the result.
    if (sender != nullptr && sender->EndedByWallet()) {
        VeyraHub* hub = _hub;
        Post([hub] { hub->WalletEndedSession.Invoke(); });
    }
    Disconnected();
    // Comes last because it destroys the current client, normally the sender itself; sender must
    // not be used after it.
    HandleWalletConnectInit();
}

// Which event is sent is fixed by the argument at the time of the call, but the address and the
// chain are read when the posted work runs.
void VeyraController::Connected(bool isConnectedToPolygon) {
    _hub->SetIsConnected(true);
    VeyraHub* hub = _hub;
    Post([hub, isConnectedToPolygon] {
        if (isConnectedToPolygon) {
            hub->WalletConnectedToPolygon.Invoke(hub->WalletData().WalletAddress);
        } else {
            hub->WalletConnectedToNotPolygon.Invoke(hub->WalletData().WalletAddress,
                                                    hub->WalletData().ConnectedChainId);
        }
    });
}

// The address stays in the wallet data, so that WalletDisconnected can say which wallet has gone.
void VeyraController::Disconnected() {
    _hub->SetIsConnected(false);
    ClearSelectedNft();
    VeyraHub* hub = _hub;
    Post([hub] { hub->WalletDisconnected.Invoke(hub->WalletData().WalletAddress); });
}

// Restores a wallet from an earlier run without a session. The registry's callbacks may be unset:
// without HasWalletAddress nothing is restored, and without GetWalletAddress the empty text fails
// the address check.
void VeyraController::HandleSavedWalletData() {
    const SdkRegistry& registry = Registry();
    VeyraSdk& sdk = Sdk();
    if (!registry.HasWalletAddress || !registry.HasWalletAddress(sdk)) return;
    Scripts::WalletData& wallet = _hub->WalletData();
    const std::string saved = registry.GetWalletAddress ? registry.GetWalletAddress(sdk) : std::string();
    if (!WalletAccount::IsAddress(saved)) {
        Logger().LogError("The saved wallet is not an address; it is not restored");
        return;
    }
    wallet.WalletAddress = saved;
    if (registry.HasSelectedNft && registry.HasSelectedNft(sdk) && registry.GetSelectedNftId) {
        // Writes into the empty record that Init set through ClearSelectedNft.
        wallet.SelectedNftData()->NftId = registry.GetSelectedNftId(sdk);
    }
    // Makes SignMessage refuse and DisconnectWallet clear the state itself, until a live session
    // takes over in OnSessionConnect.
    _connectedFromSavedData = true;
    // The chain is taken to be Polygon, in line with the Connected(true) below.
    wallet.ConnectedChainId = POLYGON_CHAIN_ID;
    Connected(true);
}

void VeyraController::OnNftSelected(NftDataPtr nftData) {
    _hub->WalletData().SetSelectedNftData(nftData);
    // Passes on what the hub now holds, not the argument.
    _hub->NftSelected.Invoke(_hub->WalletData().SelectedNftData());
}

// Both answers are recorded, but only a missing wallet raises an error.
void VeyraController::OnAnySupportedWalletInstalled(bool installed) {
    _hub->SetAnySupportedWalletInstalled(installed);
    if (!installed) {
        Logger().Log("Invoking No Wallet Error");
        _hub->Error.Invoke(ErrorReason::NoWallet);
    }
}

void VeyraController::OnSelectedNftGone() { DisconnectWallet(); }

void VeyraController::OnError() { _hub->Error.Invoke(ErrorReason::Other); }

// Switches the SDK off when the remote values say so; an unset IsVeyraActive counts as active. The
// quit flag is set before the monos are told, so OnApplicationQuit does not tell them a second
// time.
void VeyraController::OnRemoteValuesActivated() {
    const SdkRegistry& registry = Registry();
    if (!registry.IsVeyraActive || registry.IsVeyraActive(Sdk())) return;
    // The monos end their session unless the application's quit already did.
    if (!_quitForwarded) {
        _quitForwarded = true;
        for (IMono* mono : _monos)
            mono->OnAppQuit();
    }
    // The SDK stays off for the rest of the process; the game goes on without it.
    GetScene().Destroy(&GetGameObject());
}

// A resume after a trip to the wallet starts a timeout; any other resume without a connection gets
// a fresh client at once. The monos hear of pause and resume alike, after this handling.
void VeyraController::OnApplicationPause(bool paused) {
    if (!_isInitialized) return;
    if (paused) {
        Logger().Log("Application Paused");
    } else {
        Logger().Log("Application Continued");
        if (_wentToWallet) {
            // Cleared at once, so that the following resume counts as an ordinary one.
            _wentToWallet = false;
            std::weak_ptr<bool> alive = _alive;
            Extentions::StartTimeOut(
                *this, 2, 1000, [this] { return _walletResponseReceived; },
                [this, alive] {
                    if (alive.expired() || !*alive.lock()) return;
                    // Resets only if neither an approval nor a disconnect has arrived since the
                    // wallet was opened.
                    if (!_walletResponseReceived) HandleWalletConnectInit();
                });
        } else if (!_hub->IsConnected() && !_showingCode) {
            // (A code on show keeps its session: the player may be scanning it.)
            HandleWalletConnectInit();
        }
    }
    for (IMono* mono : _monos)
        mono->OnAppPause(paused);
}

void VeyraController::OnApplicationQuit() {
    // An application quits once: a run that told the SDK early is not told again by the engine.
    if (!_isInitialized || _quitForwarded) return;
    _quitForwarded = true;
    Logger().Log("Application Quit");
    for (IMono* mono : _monos)
        mono->OnAppQuit();
}

// The login handler and the client's handlers come off first, so no event can reach a controller
// that is being taken down. Dispose then does the rest, or nothing if Init never ran.
void VeyraController::OnDestroy() {
    if (_subscribedToLogin) {
        engine::Event<>& loggedIn =
            _options.loggedIn ? *_options.loggedIn : Platform::VQPlatformController::SolvoPlatformLoggedIn();
        loggedIn.Remove(this, &VeyraController::Init);
        _subscribedToLogin = false;
    }
    if (WalletConnectClient* client = _walletConnectInstance.Get()) {
        client->SessionConnected.Remove(this, &VeyraController::OnSessionConnect);
        client->SessionDisconnected.Remove(this, &VeyraController::OnSessionDisconnect);
        client->SessionRejected.Remove(this, &VeyraController::OnSessionRejected);
        client->SessionUpdated.Remove(this, &VeyraController::OnSessionUpdate);
        client->WalletPrepared.Remove(this, &VeyraController::OnWalletPrepared);
    }
    Dispose();
}

void VeyraController::Update() {
    if (_hub->AwaitingWallet() && GetEngine().GetTime().RealtimeSinceStartup() >= _waitDeadline) {
        Logger().Log("No answer from the wallet; its session is given up");
        // This call also ends the wait with TimedOut, which clears AwaitingWallet, so a passed
        // deadline acts once and not in each later frame.
        HandleWalletConnectInit();
    }
    if (_options.debugKeys) HandleDebugKeys();
}

// C plays a Polygon connection with the test address and no wallet session, D a disconnect and N
// an error. C needs Init to have finished, because the hub's listeners are set up there.
void VeyraController::HandleDebugKeys() {
    engine::Input& input = GetEngine().GetInput();
    if (input.GetKeyDown(engine::KeyCode::C)) {
        if (!_isInitialized) {
            Logger().Log("Please wait until initialization completes. Try again in couple of seconds.");
            return;
        }
        _hub->WalletData().WalletAddress = _options.testWalletAddress;
        Connected(true);
    }
    if (input.GetKeyDown(engine::KeyCode::D)) Disconnected();
    if (input.GetKeyDown(engine::KeyCode::N)) _hub->Error.Invoke(ErrorReason::Other);
}

} // namespace VeyraSDK::Scripts
