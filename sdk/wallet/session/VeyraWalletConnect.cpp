/*
 * Runs a wallet session from the app's side. Initialize adds the transport, draws fresh ids and a
 * key, and starts the registry fetch and the bridge opening. Outgoing requests are encrypted with
 * the session key in Publish. Incoming text is decrypted in OnTransportMessage and handed to the
 * listener registered for its event id, so a listener has to exist before its request is
 * published. Results are not reported on the spot: Raise queues them and Update runs them, and
 * Update also drives the retry and the request timeouts by polling the time.
 */
#include "sdk/wallet/session/VeyraWalletConnect.h"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <chrono>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "engine/core/Uuid.h"
#include "engine/services/DeploymentSettings.h"
#include "engine/services/PreferencesStore.h"
#include "engine/services/Services.h"
#include "engine/services/UrlOpener.h"
#include "engine/services/WebClient.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletAccount.h"
#include "sdk/wallet/session/AESCipher.h"
#include "sdk/wallet/session/Hex.h"
#include "sdk/wallet/session/NativeWebSocketTransport.h"
#include "sdk/wallet/session/WalletConnectUri.h"
#include "sdk/wallet/session/WalletListLoader.h"

namespace VeyraSDK::Scripts::Wallet::Session {

namespace {

constexpr const char* LOG_TAG = "VeyraWalletConnect";

std::vector<uint8_t> RandomBytes(size_t count) {
    std::vector<uint8_t> bytes(count);
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        // Without randomness there is no safe session; an empty result stops it.
        return {};
    }
    return bytes;
}

// A random version-4 UUID: the topics of a session must not be guessed.
std::string NewUuid() {
    std::vector<uint8_t> b = RandomBytes(16);
    if (b.empty()) {
        return {};
    }
    // A non-empty result holds exactly 16 bytes, so the copy fills the array and cannot run past
    // it.
    std::array<uint8_t, 16> bytes;
    std::copy(b.begin(), b.end(), bytes.begin());
    return engine::FormatUuidV4(bytes);
}

} // namespace

// The name is also the lookup key: ChooseWallet searches the registry with it and FetchWalletList
// passes it to the loader. A changed spelling here would stop the entry from being found.
const char* VeyraWalletConnect::WalletName(Wallets wallet) {
    switch (wallet) {
    case Wallets::MetaMask:
        return "MetaMask";
    case Wallets::Trust:
        return "Trust";
    case Wallets::None:
        break;
    }
    return "None";
}

// The lambda holds its own copies of both arguments, so every object made from the template starts
// with the same settings. The pointers inside the platform are shared by these objects and must
// still be valid whenever one is made.
void VeyraWalletConnect::RegisterTemplate(engine::Templates& templates, WalletConnectSettings settings,
                                          WalletConnectPlatform platform) {
    templates.Register(TEMPLATE_NAME, [settings, platform](engine::GameObject& root) {
        root.AddComponent<VeyraWalletConnect>(settings, platform);
    });
}

WalletConnectSettings VeyraWalletConnect::SettingsFrom(const engine::DeploymentSettings& deployment) {
    WalletConnectSettings settings;
    // The TLS address wins when both are set. With both blank the URL stays empty and the
    // constructor falls back to DEFAULT_BRIDGE.
    settings.customBridgeUrl =
        deployment.BridgeAddressTls().empty() ? deployment.BridgeAddress() : deployment.BridgeAddressTls();
    settings.registryUrl = deployment.WalletRegistry();
    // At least one second: with zero or less, RequestIsLive could not return true even right after
    // sending. The struct's own 600 is the fallback value handed to the lookup.
    settings.bridgeTtlSeconds = std::max<int64_t>(1, deployment.GetInt("bridgeTtlSeconds", settings.bridgeTtlSeconds));
    settings.appData.Name = "Veyra Arena";
    settings.appData.Description = "Bump the others off the island; every win earns KRN";
    settings.appData.URL = "https://veyra.example";
    settings.appData.Icons = {"https://veyra.example/icon.png"};
    return settings;
}

// nowMs is left empty, so NowMs reads the steady clock.
WalletConnectPlatform VeyraWalletConnect::PlatformFrom(engine::Services& services) {
    WalletConnectPlatform platform;
    platform.urlOpener = &services.GetUrlOpener();
    platform.web = &services.GetWebClient();
    platform.preferences = &services.GetPreferences();
    platform.sockets =
        MakeEngineWebSocketFactory(services.GetMainThreadQueue(), services.GetSettings().CaFile(), services.GetLog());
    return platform;
}

// Nothing is opened or fetched here; that waits for Initialize. The warning callback looks the
// logger up when a line is written, so construction itself does not need the engine.
VeyraWalletConnect::VeyraWalletConnect(WalletConnectSettings settings, WalletConnectPlatform platform)
    : _settings(std::move(settings)),
      _platform(std::move(platform)),
      _eventDelegator([this](const std::string& line) { Logger().LogWarning(LOG_TAG, line); }) {
    // Reads the member, since the parameter has already been moved from.
    _bridgeUrl = _settings.customBridgeUrl.empty() ? WalletConnectSettings::DEFAULT_BRIDGE : _settings.customBridgeUrl;
}

// Callbacks that outlive the client hold a share of this flag and test it before they touch the
// client. Clearing it here covers a client deleted without OnDestroy.
VeyraWalletConnect::~VeyraWalletConnect() { *_alive = false; }

SdkLogger& VeyraWalletConnect::Logger() { return VeyraSdk::Of(GetEngine()).Logger(); }

// Retry and time-to-live arithmetic use differences of this value, so a steady clock keeps them
// right when the wall clock is changed.
int64_t VeyraWalletConnect::NowMs() const {
    if (_platform.nowMs) return _platform.nowMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool VeyraWalletConnect::RequestIsLive() const {
    if (!_sessionRequestSent || _transport == nullptr || !_transport->IsSocketOpen()) return false;
    const int64_t ttlMs = _settings.bridgeTtlSeconds * 1000;
    // The margin is a quarter of the time to live, capped at 60 s. For 600 s it is min(60, 150) =
    // 60, so a request counts as live for 540 s; for 100 s it is 25, which leaves 75 s.
    const int64_t marginMs = std::min(LIVE_MARGIN_MAX_SECONDS * 1000, ttlMs / 4);
    return NowMs() - _sessionRequestSentMs < ttlMs - marginMs;
}

// A second call does nothing. It has to run before the calls that use the transport, since
// _transport is null until then.
void VeyraWalletConnect::Initialize() {
    if (_initialized) {
        return;
    }
    _initialized = true;
    _transport = &GetGameObject().AddComponent<NativeWebSocketTransport>();
    _transport->SetSocketFactory(_platform.sockets);
    _transport->AttachEventDelegator(&_eventDelegator);
    _transport->MessageReceived.Add(this, &VeyraWalletConnect::OnTransportMessage);
    // Registered by method name rather than request id, so one listener serves later sessions too,
    // including those Rejected starts.
    _eventDelegator.ListenFor<WCSessionUpdate>(WCSessionUpdate::METHOD,
                                               [this](JsonRpcEvent<WCSessionUpdate>& e) { OnSessionUpdate(e); });
    // The ids and the key must exist before the bridge opens, because the opening callback goes on
    // to send the session request with them.
    StartSession();
    if (_settings.defaultWallet != Wallets::None) {
        FetchRegistry();
    }
    // Without the flag the bridge stays closed until OpenDeepLink asks for a session request.
    if (_settings.waitForWalletOnStart) {
        OpenBridge();
    }
}

// Replaces everything that identifies the session, so messages for the former client id are
// dropped on arrival. _sessionRequestSent is left as it is: Rejected reads it afterwards to decide
// whether to publish again.
void VeyraWalletConnect::StartSession() {
    _handshakeTopic = NewUuid();
    _clientId = NewUuid();
    _key = RandomBytes(KEY_BYTES);
    _peerId.clear();
    _handshakeId = 0;
    _connected = false;
    _session = WalletConnectSession{};
    // Comes last, because the URI is built from the new topic and key.
    _session.ConnectionUri = ConnectionUri();
}

// An empty result means the random generator gave no key; OpenDeepLink treats that as a failure to
// open.
std::string VeyraWalletConnect::ConnectionUri() const {
    if (_key.empty()) {
        return {};
    }
    return WalletConnectUri::Build(_handshakeTopic, _bridgeUrl, Hex::ToHex(_key));
}

// Calls made while an opening is under way are ignored; the callback of the first one carries on
// for all of them.
void VeyraWalletConnect::OpenBridge() {
    if (_bridgeOpening) {
        return;
    }
    _bridgeOpening = true;
    _sessionRequestSent = false;
    std::shared_ptr<bool> alive = _alive;
    _transport->Open(_bridgeUrl, [this, alive](bool opened) {
        // The captured share keeps the flag itself alive, so it can be read even when the client
        // is gone. No member may be touched before this test.
        if (!*alive) {
            return;
        }
        // Cleared before either branch: TrySessionRequest may find the socket closed again and
        // call OpenBridge, which would return at once with the flag still set and leave no retry
        // due.
        _bridgeOpening = false;
        if (!opened) {
            RetryLater("The bridge could not be reached");
            return;
        }
        TrySessionRequest();
    });
}

// The common step for the first attempt, a retry and a new session after a rejection. With the
// socket closed it only starts the opening, whose callback leads back here.
void VeyraWalletConnect::TrySessionRequest() {
    // Zero marks the retry as taken; otherwise Update would call this again in the next frame. A
    // failure below sets a new time.
    _retryAtMs = 0;
    if (!_transport->IsSocketOpen()) {
        OpenBridge();
        return;
    }
    if (!SendSessionRequest()) {
        RetryLater("The session request could not be sent");
        return;
    }
    _sessionRequestSent = true;
    _sessionRequestSentMs = NowMs();
    // Success resets the back-off, so a later failure waits 1 s again.
    _retryDelayMs = RETRY_FIRST_MS;
    MaybePrepared();
}

// Sets a due time that Update polls and does not block. The current delay is used first and
// doubled afterwards: repeated failures wait 1, 2, 4, 8, 16 and then 16 s each time.
void VeyraWalletConnect::RetryLater(const std::string& why) {
    _sessionRequestSent = false;
    _retryAtMs = NowMs() + _retryDelayMs;
    Logger().LogWarning(LOG_TAG, why + "; trying again in " + std::to_string(_retryDelayMs / 1000) + " s");
    _retryDelayMs = std::min(_retryDelayMs * 2, RETRY_MAX_MS);
}

bool VeyraWalletConnect::SendSessionRequest() {
    if (_key.empty() || _clientId.empty() || _handshakeTopic.empty()) {
        Logger().LogError(LOG_TAG, "No random bytes for a session");
        return false;
    }
    // Subscribes before publishing, so the wallet's answer has a topic to arrive on.
    if (!_transport->Subscribe(_clientId)) {
        return false;
    }
    WcSessionRequest request(_clientId, _settings.appData, _settings.chainId);
    // Every attempt makes a request with its own id. Dropping the previous listener means an
    // answer to an older attempt is logged as unexpected and cannot approve the session. After
    // StartSession the id is 0.
    _eventDelegator.Remove(JsonRpcResponse::ResponseEventId(_handshakeId));
    _handshakeId = request.ID;
    _eventDelegator.ListenForResponse<WCSessionRequestResponse>(
        request.ID, [this](JsonRpcEvent<WCSessionRequestResponse>& e) { OnSessionResponse(e); });
    return Publish(_handshakeTopic, request);
}

// Encrypts with the current session key, so a message meant for the old peer must go out before
// StartSession replaces the key. False covers a failed encryption, a missing transport and a
// message the transport did not accept.
bool VeyraWalletConnect::Publish(const std::string& topic, const JsonRpcRequest& request) {
    std::string error;
    std::optional<EncryptedPayload> payload = AESCipher::EncryptWithKey(_key, request.ToJson().dump(), &error);
    if (!payload) {
        Logger().LogError(LOG_TAG, "Cannot encrypt " + request.Method + ": " + error);
        return false;
    }
    // Session messages of the protocol itself wake no wallet notification.
    const bool silent = request.Method.rfind("wc_", 0) == 0;
    // For the silent flag, "wc_sessionUpdate" gives true and "eth_sendTransaction" gives false.
    return _transport != nullptr && _transport->SendMessage(NetworkMessage{topic, "pub", payload->ToJson(), silent});
}

// Failures are logged and not retried here. WalletPrepared then stays unraised until a later fetch
// succeeds, for example when OpenDeepLink is given a different wallet.
void VeyraWalletConnect::FetchRegistry() {
    if (_settings.registryUrl.empty() || _platform.web == nullptr) {
        Logger().LogWarning(LOG_TAG, "No wallet registry: the default wallet cannot be prepared");
        return;
    }
    engine::WebRequestOptions options;
    options.maxBodyBytes = WalletRegistry::MAX_BYTES;
    options.timeoutSeconds = 15.0;
    std::shared_ptr<bool> alive = _alive;
    _platform.web->Get(_settings.registryUrl, options, [this, alive](engine::WebRequest& request) {
        if (!*alive) {
            return;
        }
        // A completed transfer with another status, such as 404, is refused as well, so an error
        // page is not parsed as a registry.
        if (!request.Succeeded() || request.ResponseCode() != 200) {
            Logger().LogError(LOG_TAG, "The wallet registry could not be fetched: " +
                                           (request.Error().empty() ? "HTTP " + std::to_string(request.ResponseCode())
                                                                    : request.Error()));
            return;
        }
        std::string error;
        std::optional<WalletRegistry> registry = WalletRegistry::Parse(request.Text(), &error);
        if (!registry) {
            Logger().LogError(LOG_TAG, error);
            return;
        }
        ChooseWallet(*registry);
    });
}

void VeyraWalletConnect::ChooseWallet(const WalletRegistry& registry) {
    // Looks up the wallet set at the time the answer arrives, which may differ from the one set
    // when the fetch began.
    const WalletRegistryEntry* entry = registry.Find(WalletName(_settings.defaultWallet));
    if (entry == nullptr) {
        Logger().LogWarning(LOG_TAG, std::string("No registry entry for ") + WalletName(_settings.defaultWallet));
        return;
    }
    // Copied, because the registry belongs to the web callback and is gone before the icon
    // arrives.
    _selectedWallet = *entry;
    if (entry->iconMedium.empty() || _platform.web == nullptr) {
        _walletChosen = true;
        MaybePrepared();
        return;
    }
    std::shared_ptr<bool> alive = _alive;
    engine::WebRequestOptions options;
    options.timeoutSeconds = 15.0;
    _platform.web->GetTexture(entry->iconMedium, options, [this, alive](engine::WebRequest& request) {
        if (!*alive) {
            return;
        }
        if (request.Picture() != nullptr) {
            _walletIcon = *request.Picture();
        } else {
            Logger().LogWarning(LOG_TAG, "The wallet's icon could not be loaded");
        }
        // A missing icon does not hold the wallet back: it counts as chosen either way.
        _walletChosen = true;
        MaybePrepared();
    });
}

// The wallet choice and the session request finish in either order, so both paths call this and
// the later one raises the event. _prepared is not reset, so the event comes once per client.
// _walletChosen is set after _selectedWallet, which therefore has a value below.
void VeyraWalletConnect::MaybePrepared() {
    if (_prepared || !_walletChosen || (_settings.waitForWalletOnStart && !_sessionRequestSent)) {
        return;
    }
    _prepared = true;
    Logger().Log(LOG_TAG, std::string("Wallet prepared: ") + _selectedWallet->name);
    Raise([this] { WalletPrepared.Invoke(); });
}

void VeyraWalletConnect::OpenDeepLink() {
    if (_platform.urlOpener == nullptr) {
        Logger().LogError(LOG_TAG, "No URL opener for the deep link");
        return;
    }
    // A retry that is already due later is left to Update, so tapping the link does not cut the
    // back-off short. Sending does not change the topic or key, so the URI built below matches the
    // request.
    if (!_sessionRequestSent && _retryAtMs == 0) {
        // The wallet could not answer a request that was never published.
        TrySessionRequest();
    }
    const std::string uri = ConnectionUri();
    // The URI contains the key, so the error line leaves it out.
    if (uri.empty() || !_platform.urlOpener->OpenURL(uri)) {
        Logger().LogError(LOG_TAG, "The wallet app could not be opened");
    }
}

// The URI does not depend on the wallet, so the link opens without waiting for a registry fetch
// started here.
void VeyraWalletConnect::OpenDeepLink(Wallets wallet) {
    if (wallet != _settings.defaultWallet) {
        _settings.defaultWallet = wallet;
        // A chooser's list already holds the entry: no second fetch before the link opens.
        const WalletRegistryEntry* listed = _walletList ? _walletList->EntryOf(wallet) : nullptr;
        if (listed != nullptr) {
            _selectedWallet = *listed;
            // Cleared first, so the former wallet's icon does not stay when the new choice has
            // none.
            _walletIcon.reset();
            for (const WalletChoice& choice : _walletList->Choices())
                if (choice.wallet == wallet) _walletIcon = choice.icon;
        } else {
            _walletChosen = false;
            FetchRegistry();
        }
    }
    OpenDeepLink();
}

// The loader is made once and kept, so its list is still there for OpenDeepLink. A new wallet
// needs a pair here as well as a case in WalletName.
void VeyraWalletConnect::FetchWalletList() {
    if (!_walletList) {
        _walletList = std::make_unique<WalletListLoader>(
            Logger(), _platform.web, _settings.registryUrl,
            std::vector<std::pair<Wallets, std::string>>{{Wallets::MetaMask, WalletName(Wallets::MetaMask)},
                                                         {Wallets::Trust, WalletName(Wallets::Trust)}});
    }
    _walletList->Start();
}

// False until FetchWalletList has been called, and WalletList is empty until then.
bool VeyraWalletConnect::WalletListReady() const { return _walletList && _walletList->Ready(); }

std::vector<WalletChoice> VeyraWalletConnect::WalletList() const {
    return _walletList ? _walletList->Choices() : std::vector<WalletChoice>{};
}

void VeyraWalletConnect::OnTransportMessage(NativeWebSocketTransport*, const MessageReceivedEventArgs& args) {
    const NetworkMessage& message = args.Message;
    if (message.Type != "pub") {
        return;
    }
    // Rejected changes the client id and the key together, so a late message for the old id could
    // not be decrypted with the present key.
    if (message.Topic != _clientId) {
        Logger().LogWarning(LOG_TAG, "Dropped a message for a topic of an earlier session");
        return;
    }
    std::string error;
    std::optional<EncryptedPayload> payload = EncryptedPayload::FromJson(message.Payload, &error);
    std::optional<std::string> text;
    if (payload) {
        text = AESCipher::DecryptWithKey(_key, *payload, &error);
    }
    if (!text) {
        Logger().LogWarning(LOG_TAG, "Dropped a bridge message: " + error);
        return;
    }
    // Exceptions are switched off: malformed text gives a discarded value here and does not throw
    // into the transport's delivery.
    const nlohmann::json value = nlohmann::json::parse(*text, nullptr, false);
    const std::string eventId = EventDelegator::EventIdOf(value);
    // The log line names the event id and leaves out the decrypted text.
    if (eventId.empty() || !_eventDelegator.Trigger(eventId, *text)) {
        Logger().LogWarning(LOG_TAG, "Dropped an unexpected message" + (eventId.empty() ? "" : ": " + eventId));
    }
}

// Checks run from the outside in: an error reply, a missing or unapproved result, then the
// accounts. Session fields are written after all of them have passed.
void VeyraWalletConnect::OnSessionResponse(JsonRpcEvent<WCSessionRequestResponse>& event) {
    const WCSessionRequestResponse& response = event.Response();
    // The request has had its answer, so a repeated one finds no listener.
    _eventDelegator.Remove(response.EventId());
    if (response.IsError()) {
        Rejected(response.Error->Message.empty() ? "Session rejected" : response.Error->Message);
        return;
    }
    if (!response.result || !response.result->approved) {
        Rejected("Session rejected");
        return;
    }
    const WCSessionData& data = *response.result;
    const bool forged = std::any_of(data.accounts.begin(), data.accounts.end(),
                                    [](const std::string& account) { return !WalletAccount::IsAddress(account); });
    // One bad account refuses the whole list. any_of is false for an empty list, so that case
    // needs its own test.
    if (forged || data.accounts.empty()) {
        // A forged account (a newline, a script, a name) or none at all is a refused approval: the wallet is told
        // the session is over, and nothing of it is stored or shown.
        const char* why = forged ? WalletAccount::NOT_AN_ADDRESS : WalletAccount::NO_ACCOUNT;
        Logger().LogError(LOG_TAG, std::string("Refused the session: ") + why);
        WCSessionData ended;
        ended.approved = false;
        // Must come before Rejected, which draws a new key the wallet does not have. _peerId is
        // not set yet, so the id comes from the reply.
        if (!data.peerId.empty()) Publish(data.peerId, WCSessionUpdate(ended));
        Rejected(why);
        return;
    }
    _peerId = data.peerId;
    _connected = true;
    _session.Accounts = data.accounts;
    // Zero stands for a chain or network id the wallet did not send.
    _session.ChainId = data.chainId.value_or(0);
    _session.NetworkId = data.networkId.value_or(0);
    _session.WalletMetadataUrl = data.peerMeta ? data.peerMeta->URL : std::string();
    Logger().Log(LOG_TAG, "Session approved with " + std::to_string(data.accounts.size()) + " account(s) on chain " +
                              std::to_string(_session.ChainId));
    if (!data.accounts.empty() && _platform.preferences != nullptr) {
        _platform.preferences->SetString(KEY_ACCOUNT, data.accounts.front());
        _platform.preferences->Save();
    }
    // A copy, because the event runs in a later Update and _session may have changed by then.
    WalletConnectSession session = _session;
    Raise([this, session] { SessionConnected.Invoke(this, session); });
}

void VeyraWalletConnect::Rejected(const std::string& message) {
    Logger().Log(LOG_TAG, "Session rejected: " + message);
    // A fresh session, so the next deep link asks the wallet again.
    StartSession();
    // The fresh session needs its own published request, or the new URI would lead the wallet to
    // an empty topic. The rejection event is queued, so its handlers already see the new session.
    if (_sessionRequestSent) {
        TrySessionRequest();
    }
    Raise([this, message] { SessionRejected.Invoke(this, message); });
}

void VeyraWalletConnect::OnSessionUpdate(JsonRpcEvent<WCSessionUpdate>& event) {
    const WCSessionData& data = event.Response().data;
    if (!_connected) {
        return;
    }
    // Goes to EndSession and not Disconnect: the wallet ended the session itself and needs no
    // message back.
    if (!data.approved) {
        Logger().Log(LOG_TAG, "The wallet ended the session");
        _endedByWallet = true;
        EndSession();
        return;
    }
    _session.Accounts = data.accounts;
    // An id missing from an update keeps its former value, unlike in the first approval, where it
    // becomes 0.
    if (data.chainId) {
        _session.ChainId = *data.chainId;
    }
    if (data.networkId) {
        _session.NetworkId = *data.networkId;
    }
    WalletConnectSession session = _session;
    Raise([this, session] { SessionUpdated.Invoke(this, session); });
}

// The callback runs from Update even for an immediate failure, so it is not called before
// SendRequest returns. If the client is destroyed first, the callback is dropped without a call.
void VeyraWalletConnect::SendRequest(WalletRequest request, std::function<void(WalletAnswer)> done) {
    if (!_connected || _peerId.empty()) {
        Raise([done = std::move(done)] { done(WalletAnswer{false, nullptr, "no wallet session is connected"}); });
        return;
    }
    JsonRpcRequest rpc(request.method, request.params);
    const int64_t id = rpc.ID;
    // The entry and the listener are in place before publishing, so even a very quick answer finds
    // them.
    _requests[id] = PendingRequest{std::move(done)};
    _eventDelegator.ListenForResponse<WalletRpcResponse>(id, [this, id](JsonRpcEvent<WalletRpcResponse>& event) {
        _eventDelegator.Remove(event.Response().EventId());
        const auto pending = _requests.find(id);
        if (pending == _requests.end()) return;
        // Moved out first, since erasing the entry destroys the stored callback.
        std::function<void(WalletAnswer)> answerTo = std::move(pending->second.done);
        _requests.erase(pending);
        const WalletRpcResponse& response = event.Response();
        WalletAnswer answer;
        if (response.IsError()) {
            answer.error = response.Error->Message.empty() ? "the wallet refused" : response.Error->Message;
        } else {
            answer.ok = true;
            answer.result = response.result;
        }
        Raise([answerTo = std::move(answerTo), answer] { answerTo(answer); });
    });
    Logger().Log(LOG_TAG, "Asked the wallet: " + request.method);
    if (!Publish(_peerId, rpc)) {
        // Undoes both registrations; otherwise Update would report a timeout for the same request
        // later.
        _eventDelegator.Remove(JsonRpcResponse::ResponseEventId(id));
        std::function<void(WalletAnswer)> answerTo = std::move(_requests[id].done);
        _requests.erase(id);
        Raise([answerTo = std::move(answerTo)] {
            answerTo(WalletAnswer{false, nullptr, "the request could not be sent to the wallet"});
        });
    }
}

// Removes the listeners too, so an answer arriving after the end is logged as unexpected and does
// not reach a caller twice.
void VeyraWalletConnect::FailRequests(const std::string& why) {
    for (auto& [id, pending] : _requests) {
        _eventDelegator.Remove(JsonRpcResponse::ResponseEventId(id));
        Raise([done = std::move(pending.done), why] { done(WalletAnswer{false, nullptr, why}); });
    }
    _requests.clear();
}

// The end message goes first, because EndSession clears the peer id it is sent to. Without a
// connection nothing is sent, but SessionDisconnected is still raised.
void VeyraWalletConnect::Disconnect() {
    if (_connected && !_peerId.empty()) {
        WCSessionData ended;
        ended.approved = false;
        if (!Publish(_peerId, WCSessionUpdate(ended))) {
            Logger().LogWarning(LOG_TAG, "The session end could not be sent to the wallet");
        }
    }
    EndSession();
}

void VeyraWalletConnect::EndSession() {
    // Queued ahead of SessionDisconnected: a handler of that event may destroy the client, and the
    // events behind it would then be dropped.
    FailRequests("the session ended");
    _connected = false;
    _peerId.clear();
    Raise([this] { SessionDisconnected.Invoke(this); });
}

void VeyraWalletConnect::Raise(std::function<void()> raise) { _pendingEvents.push_back(std::move(raise)); }

void VeyraWalletConnect::Update() {
    if (_retryAtMs != 0 && NowMs() >= _retryAtMs) {
        TrySessionRequest();
    }
    // Unscaled time, so a paused or slowed game does not stretch the wallet's time limit.
    const double elapsed = GetEngine().GetTime().UnscaledDeltaTime();
    for (auto it = _requests.begin(); it != _requests.end();) {
        it->second.secondsLeft -= elapsed;
        if (it->second.secondsLeft > 0) {
            ++it;
            continue;
        }
        // Expired requests are queued before the events are run below, so their callers hear of it
        // in the same frame.
        _eventDelegator.Remove(JsonRpcResponse::ResponseEventId(it->first));
        Raise([done = std::move(it->second.done)] {
            done(WalletAnswer{false, nullptr, "no answer from the wallet in 300 s"});
        });
        it = _requests.erase(it);
    }
    if (_pendingEvents.empty()) {
        return;
    }
    std::vector<std::function<void()>> events;
    // Handlers may raise further events; these go into the emptied member and wait for the next
    // frame, leaving the loop's vector untouched. It also keeps the running callback alive when
    // OnDestroy clears the queue.
    events.swap(_pendingEvents);
    for (const std::function<void()>& raise : events) {
        raise();
        // A handler may have destroyed this client (the orchestrator resets it on a disconnect).
        if (IsDestroyed() || GetGameObject().IsDestroyed()) {
            return;
        }
    }
}

void VeyraWalletConnect::OnApplicationQuit() {
    if (_connected && !_peerId.empty()) {
        WCSessionData ended;
        ended.approved = false;
        Publish(_peerId, WCSessionUpdate(ended));
        // Keeps a later Disconnect from sending the end a second time.
        _connected = false;
    }
    GetEngine().GetLog().Info("Mobile Wallet Disonnected");
}

// The flag is cleared and the queue emptied first, so neither a web callback nor a waiting event
// reaches a handler during the teardown.
void VeyraWalletConnect::OnDestroy() {
    *_alive = false;
    _pendingEvents.clear();
    if (_transport != nullptr) {
        // Detached before closing, so messages that still arrive during the close do not come
        // here.
        _transport->MessageReceived.Remove(this, &VeyraWalletConnect::OnTransportMessage);
        // Graceful: a session end already handed over still reaches the bridge.
        _transport->Close();
        // The transport sits on the same object and may already have been destroyed with it.
        if (!_transport->IsDestroyed()) {
            GetScene().DestroyImmediate(_transport);
        }
        _transport = nullptr;
    }
}

} // namespace VeyraSDK::Scripts::Wallet::Session
