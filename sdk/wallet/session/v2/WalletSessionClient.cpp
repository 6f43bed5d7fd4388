/*
 * Runs a wallet session over a relay: it proposes a pairing, takes the wallet's approval, waits
 * for the settle, then exchanges requests, updates and events. Initialize comes first, builds the
 * relay connection, and restores a saved session or starts a pairing. Incoming messages enter at
 * OnDelivery, which picks the key by topic. The state goes from pairing (no _record) to approved
 * (_record, not _connected) to connected. Events and request callbacks are queued by Raise and run
 * from Update, after the state change that caused them.
 */
#include "sdk/wallet/session/v2/WalletSessionClient.h"

#include <algorithm>
#include <chrono>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Templates.h"
#include "engine/services/DeploymentSettings.h"
#include "engine/services/ProtectedStorage.h"
#include "engine/services/Services.h"
#include "engine/services/UrlOpener.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/wallet/session/VeyraWalletConnect.h"
#include "sdk/wallet/session/v2/Envelope.h"
#include "sdk/wallet/session/v2/PairingUri.h"
#include "sdk/wallet/session/v2/RelayConnection.h"
#include "sdk/wallet/session/v2/Sha256.h"
#include "sdk/wallet/session/v2/X25519.h"

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

namespace {

constexpr const char* LOG_TAG = "WalletSessionV2";

// Tags and ttls (seconds) of the reference peers, per message.
struct Tagged {
    int tag;
    int64_t ttl;
};
// Each pair is the tag first, then the ttl: a proposal is published with tag 1100 for 300 seconds.
constexpr Tagged PROPOSE{1100, 300};
constexpr Tagged SETTLE_ANSWER{1103, 300};
constexpr Tagged UPDATE_ANSWER{1105, 86400};
constexpr Tagged EXTEND_ANSWER{1107, 86400};
// A tag without a ttl, because a request's ttl comes from the settings (requestTtlSeconds).
constexpr int REQUEST_TAG = 1108;
constexpr Tagged DELETE{1112, 86400};
constexpr Tagged PING{1114, 86400};
constexpr Tagged PING_ANSWER{1115, 86400};
constexpr Tagged PAIRING_DELETE{1000, 86400};
constexpr Tagged PAIRING_PING_ANSWER{1003, 30};
constexpr Tagged UNKNOWN_ANSWER{0, 86400};

// A missing member and one that is not text both read as empty, so callers can test wallet input
// without a throwing get.
std::string TextOf(const nlohmann::json& value, const char* name) {
    const auto it = value.find(name);
    return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A chain id in an event's data: a number, a decimal text or a 0x hex text.
std::optional<int32_t> ChainOfData(const nlohmann::json& data) {
    // The range is tested on the 64-bit value before narrowing, so a large id cannot wrap into a
    // valid one.
    if (data.is_number_integer() && data.get<int64_t>() > 0 && data.get<int64_t>() <= INT32_MAX) {
        return static_cast<int32_t>(data.get<int64_t>());
    }
    if (!data.is_string()) return std::nullopt;
    const std::string text = data.get<std::string>();
    try {
        size_t used = 0;
        const bool hex = text.rfind("0x", 0) == 0;
        const long long value = std::stoll(hex ? text.substr(2) : text, &used, hex ? 16 : 10);
        // stoll stops at the first character it cannot use, so the count must cover the whole
        // text. "0x89" parses "89": 2 used plus 2 for the prefix equals the size 4, giving 137.
        // "137abc" uses 3 of 6 and is refused.
        if (used + (hex ? 2 : 0) != text.size() || value <= 0 || value > INT32_MAX) return std::nullopt;
        return static_cast<int32_t>(value);
    } catch (const std::exception&) {
        // stoll throws when there are no digits or the number is out of range; both mean no chain.
        return std::nullopt;
    }
}

} // namespace

WalletSessionSettings WalletSessionClient::SettingsFrom(const engine::DeploymentSettings& deployment) {
    WalletSessionSettings settings;
    // The TLS address wins when it is set; the plain one is the fallback.
    settings.relayAddress = deployment.GetString("relayAddressTls").empty() ? deployment.GetString("relayAddress")
                                                                            : deployment.GetString("relayAddressTls");
    settings.projectId = deployment.GetString("walletProjectId");
    // At least one second, whatever the deployment says.
    settings.relayTtlSeconds = std::max<int64_t>(1, deployment.GetInt("relayTtlSeconds", settings.relayTtlSeconds));
    // The same app metadata as the v1 client shows.
    settings.appData = VeyraWalletConnect::SettingsFrom(deployment).appData;
    return settings;
}

WalletSessionPlatform WalletSessionClient::PlatformFrom(engine::Services& services) {
    WalletSessionPlatform platform;
    // The platform borrows these services by pointer, so they must outlive each client built from
    // it.
    platform.urlOpener = &services.GetUrlOpener();
    platform.secrets = &services.GetProtectedStorage();
    platform.sockets =
        MakeEngineWebSocketFactory(services.GetMainThreadQueue(), services.GetSettings().CaFile(), services.GetLog());
    return platform;
}

void WalletSessionClient::RegisterTemplate(engine::Templates& templates, WalletSessionSettings settings,
                                           WalletSessionPlatform platform) {
    // Captured by value, because the template runs after this call has returned; each client gets
    // its own copy.
    templates.Register(TEMPLATE_NAME, [settings, platform](engine::GameObject& root) {
        root.AddComponent<WalletSessionClient>(settings, platform);
    });
}

WalletSessionClient::WalletSessionClient(WalletSessionSettings settings, WalletSessionPlatform platform)
    : _settings(std::move(settings)),
      _platform(std::move(platform)) {}

WalletSessionClient::~WalletSessionClient() = default;

void WalletSessionClient::Info(const std::string& line) { VeyraSdk::Of(GetEngine()).Logger().Log(LOG_TAG, line); }
void WalletSessionClient::Warn(const std::string& line) {
    VeyraSdk::Of(GetEngine()).Logger().LogWarning(LOG_TAG, line);
}
void WalletSessionClient::Error(const std::string& line) { VeyraSdk::Of(GetEngine()).Logger().LogError(LOG_TAG, line); }

// The one clock of this class, also handed to the relay connection. An injected nowMs therefore
// moves expiries, ids and time-outs together.
int64_t WalletSessionClient::NowMs() const {
    if (_platform.nowMs) return _platform.nowMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t WalletSessionClient::NextId() {
    // Milliseconds times 1000 plus three random digits, growing: peers refuse an update older than the last.
    const Bytes random = RandomBytes(2);
    // Two random bytes make a number from 0 to 65535, reduced to three digits: 1 and 44 give 300.
    // Without random bytes the digits are 0, and the next step still keeps ids unique.
    const int64_t digits = random.size() == 2 ? (random[0] * 256 + random[1]) % 1000 : 0;
    // Ids grow even within one millisecond or when the clock steps back: after 5000123, a
    // time-based 5000045 is passed over for 5000124.
    _lastId = std::max(_lastId + 1, NowMs() * 1000 + digits);
    return _lastId;
}

void WalletSessionClient::Initialize() {
    // A second call does nothing, even if the first one stopped for lack of an address.
    if (_initialized) return;
    _initialized = true;
    // On this path _relay stays null; OpenDeepLink and Update test for that.
    if (_settings.relayAddress.rfind("ws://", 0) != 0 && _settings.relayAddress.rfind("wss://", 0) != 0) {
        Error("No relay address (ws:// or wss://): the wallet session cannot start");
        return;
    }
    if (_platform.secrets == nullptr) Warn("No protected store: the session will not survive a restart");
    RelayConnectionOptions options;
    options.relayAddress = _settings.relayAddress;
    options.projectId = _settings.projectId;
    options.clientSeed = SessionRecord::ClientSeed(_platform.secrets);
    // The subject is new for each connection object, unlike the seed, which is reused when a store
    // keeps it.
    options.subject = ToHex(RandomBytes(32));
    options.sockets = _platform.sockets;
    // These callbacks hold this. The client owns the connection, so they must not be called once
    // the client is gone.
    options.nowMs = [this] { return NowMs(); };
    options.logLine = [this](const std::string& line) { Warn(line); };
    _relay = std::make_unique<RelayConnection>(
        options, [this](const std::string& topic, const std::string& message, int64_t) { OnDelivery(topic, message); });
    _relay->onOpen = [this] {
        // The connection may open again after a drop; only the first opening announces the wallet
        // as prepared.
        if (_prepared) return;
        _prepared = true;
        Info("Wallet prepared: the relay is open");
        Raise([this] { WalletPrepared.Invoke(); });
    };
    if (!Restore()) StartPairing();
    // Otherwise the socket stays closed until OpenDeepLink connects it. The subscription and
    // proposal are already with the relay connection by now.
    if (_settings.waitForWalletOnStart || _connected) _relay->Connect();
}

// Returns true only when a saved session is live again; on false the caller starts a pairing. It
// needs _relay, which Initialize sets before.
bool WalletSessionClient::Restore() {
    if (_platform.secrets == nullptr) return false;
    std::optional<SessionRecord> saved = SessionRecord::Load(*_platform.secrets);
    if (!saved) return false;
    std::string error;
    std::optional<SessionNamespaces> namespaces = SessionNamespaces::Parse(saved->namespaces, &error);
    // The expiry is in seconds, the clock in milliseconds. The saved namespaces go through the
    // same checks as those fresh from a wallet.
    if (saved->expiry <= NowMs() / 1000 || !namespaces) {
        Info(namespaces ? "The saved wallet session expired; it is dropped"
                        : "The saved wallet session is unreadable; it is dropped");
        SessionRecord::Forget(*_platform.secrets);
        // The orchestrator lets go of the address an earlier run showed.
        Raise([this] { SessionDisconnected.Invoke(this); });
        return false;
    }
    // The record is moved first, so the lines below read it through _record and not through saved.
    _record = std::move(*saved);
    _namespaces = std::move(*namespaces);
    _pairingTopic = _record->pairingTopic;
    _pairingKey = _record->pairingKey;
    _relay->Subscribe(_record->topic);
    Info("Restored the saved wallet session");
    Connect(true);
    return true;
}

void WalletSessionClient::StartPairing() {
    // Leaves the previous pairing's topic before its name is overwritten below.
    if (_relay != nullptr && !_pairingTopic.empty()) _relay->Unsubscribe(_pairingTopic);
    std::optional<X25519KeyPair> proposer = X25519KeyPair::Generate();
    _pairingKey = RandomBytes(32);
    if (!proposer || _pairingKey.empty()) {
        Error("No random bytes for a session");
        // An empty topic marks that there is no pairing: ConnectionUri then gives an empty text
        // and RenewExpiredPairing does not retry.
        _pairingTopic.clear();
        return;
    }
    // The private half is kept until the approval arrives, where OnApproval combines it with the
    // wallet's public key.
    _proposerPrivate = proposer->privateKey;
    _proposerPublic = proposer->publicKey;
    _pairingTopic = TopicOf(_pairingKey);
    _proposedMs = NowMs();
    // Whole seconds: proposed at 1000900 ms with a ttl of 300 s, the pairing expires at second
    // 1300.
    _pairingExpiry = _proposedMs / 1000 + _settings.proposalTtlSeconds;
    // OnPairingMessage accepts an answer only under this id, so answers to an earlier proposal no
    // longer count.
    _proposalId = NextId();
    _record.reset();
    _namespaces.reset();
    _connected = false;
    _session = WalletConnectSession{};
    // Comes after the topic, key and expiry are set, since the URI is built from them.
    _session.ConnectionUri = ConnectionUri();
    nlohmann::json metadata = _settings.appData.ToJson();
    // The chain, methods and events are asked for as optional and nothing is required, so what the
    // session really covers is known only from the settle.
    const nlohmann::json proposal = {
        {"id", _proposalId},
        {"jsonrpc", "2.0"},
        {"method", "wc_sessionPropose"},
        {"params",
         {{"requiredNamespaces", nlohmann::json::object()},
          {"optionalNamespaces",
           {{"eip155",
             {{"chains", {"eip155:" + std::to_string(_settings.chainId)}},
              {"methods", {"personal_sign", "eth_sendTransaction", "eth_signTypedData_v4"}},
              {"events", {"chainChanged", "accountsChanged"}}}}}},
          {"relays", {{{"protocol", "irn"}}}},
          {"proposer", {{"publicKey", ToHex(_proposerPublic)}, {"metadata", metadata}}},
          {"expiryTimestamp", _pairingExpiry},
          {"pairingTopic", _pairingTopic},
          {"id", _proposalId}}}};
    // Subscribed before the proposal is published, since the answer comes back on this same topic.
    _relay->Subscribe(_pairingTopic);
    Publish(_pairingTopic, _pairingKey, proposal, PROPOSE.ttl, PROPOSE.tag, true);
}

// The URI is given the pairing key, which opens the pairing's messages, so keep the text out of
// logs.
std::string WalletSessionClient::ConnectionUri() const {
    if (_pairingTopic.empty() || _pairingKey.empty()) return {};
    PairingUri uri;
    uri.topic = _pairingTopic;
    uri.symKey = _pairingKey;
    uri.expiryTimestamp = _pairingExpiry;
    return uri.ToString();
}

void WalletSessionClient::OpenDeepLink() {
    if (_platform.urlOpener == nullptr) {
        Error("No URL opener for the deep link");
        return;
    }
    if (_relay == nullptr) {
        Error("The wallet app could not be opened: no relay");
        return;
    }
    // Renewal goes first: it replaces the topic and key, and the URI read below must carry the new
    // ones.
    RenewExpiredPairing();
    _relay->Connect();
    const std::string uri = ConnectionUri();
    if (uri.empty() || !_platform.urlOpener->OpenURL(uri)) Error("The wallet app could not be opened");
}

// The pairing URI is the same for every wallet app.
void WalletSessionClient::OpenDeepLink(Wallets) { OpenDeepLink(); }

// Seals the body under the given key, which must belong to the topic. True means the message was
// handed to the relay connection, not that the wallet or the relay has it.
bool WalletSessionClient::Publish(const std::string& topic, const Bytes& key, const nlohmann::json& body, int64_t ttl,
                                  int tag, bool prompt) {
    const std::string sealed = Envelope::SealType0(key, body.dump());
    if (sealed.empty()) {
        Error("A wallet message could not be sealed");
        return false;
    }
    _relay->Publish(topic, sealed, ttl, tag, prompt);
    return true;
}

void WalletSessionClient::Answer(const nlohmann::json& request, nlohmann::json result, int tag, int64_t ttl) {
    // Answers need the session key, so a handler has to answer before anything resets _record.
    if (!_record) return;
    Publish(_record->topic, _record->symKey, {{"id", request["id"]}, {"jsonrpc", "2.0"}, {"result", std::move(result)}},
            ttl, tag, false);
}

void WalletSessionClient::AnswerError(const nlohmann::json& request, int64_t code, const std::string& message, int tag,
                                      int64_t ttl) {
    if (!_record) return;
    Publish(_record->topic, _record->symKey,
            {{"id", request["id"]}, {"jsonrpc", "2.0"}, {"error", {{"code", code}, {"message", message}}}}, ttl, tag,
            false);
}

// The topic decides which key opens the message, and the session topic is tried first. Anything
// that cannot be opened or read is dropped with a warning, and no answer goes back.
void WalletSessionClient::OnDelivery(const std::string& topic, const std::string& message) {
    const bool onSession = _record && topic == _record->topic;
    const bool onPairing = !onSession && topic == _pairingTopic && !_pairingKey.empty();
    if (!onSession && !onPairing) {
        Warn("Dropped a wallet message for a topic of no session");
        return;
    }
    std::string error;
    std::optional<std::string> text = Envelope::Open(message, onSession ? _record->symKey : _pairingKey, {}, &error);
    if (!text) {
        Warn("Dropped a wallet message: " + error);
        return;
    }
    const nlohmann::json value = nlohmann::json::parse(*text, nullptr, false);
    // Parsing does not throw: broken text gives a discarded value, which is no object. The later
    // handlers read the id as an integer without checking again and rely on this test.
    if (!value.is_object() || value.value("jsonrpc", nlohmann::json()) != "2.0" || !value.contains("id") ||
        !value["id"].is_number_integer()) {
        Warn("Dropped a wallet message that is not JSON-RPC 2.0 with a numeric id");
        return;
    }
    if (onSession) {
        OnSessionMessage(value);
    } else {
        OnPairingMessage(value);
    }
}

void WalletSessionClient::OnPairingMessage(const nlohmann::json& value) {
    const std::string method = TextOf(value, "method");
    if (method == "wc_pairingDelete") {
        Info("The wallet ended the pairing");
        // A connected session has its own topic and key and outlives the pairing. Before the
        // settle, a new pairing also drops an approved record.
        if (!_connected) StartPairing();
        return;
    }
    if (method == "wc_pairingPing") {
        Publish(_pairingTopic, _pairingKey, {{"id", value["id"]}, {"jsonrpc", "2.0"}, {"result", true}},
                PAIRING_PING_ANSWER.ttl, PAIRING_PING_ANSWER.tag, false);
        return;
    }
    // What is left must be the answer to the current proposal. Once _record exists an approval was
    // already taken, so a repeated one cannot replace the session key.
    if (!method.empty() || value["id"].get<int64_t>() != _proposalId || _record) {
        Warn("Dropped an unexpected pairing message" + (method.empty() ? std::string() : ": " + method));
        return;
    }
    if (const auto error = value.find("error"); error != value.end()) {
        const std::string message = error->is_object() ? TextOf(*error, "message") : std::string();
        Rejected(message.empty() ? "Session rejected" : message);
        return;
    }
    OnApproval(value.value("result", nlohmann::json()));
}

void WalletSessionClient::OnApproval(const nlohmann::json& result) {
    const std::string responder = result.is_object() ? TextOf(result, "responderPublicKey") : std::string();
    std::optional<Bytes> responderKey = FromHex(responder, 32);
    // X25519 agreement: our private key with the wallet's public key gives the key that the wallet
    // gets from its private key and our public one. The key itself is never sent.
    std::optional<Bytes> symKey = responderKey ? DeriveSymKey(_proposerPrivate, *responderKey) : std::nullopt;
    if (!symKey) {
        Warn("Dropped an approval without a usable responder key");
        return;
    }
    SessionRecord record;
    record.symKey = std::move(*symKey);
    // The wallet can compute the same topic from the same key, so the topic needs no message of
    // its own.
    record.topic = TopicOf(record.symKey);
    record.pairingTopic = _pairingTopic;
    record.pairingKey = _pairingKey;
    // From here OnDelivery accepts the session topic, while _connected stays false until OnSettle
    // takes the namespaces.
    _record = std::move(record);
    Info("The wallet approved; waiting for the session settle");
    // At once: the settle is already waiting at the relay.
    _relay->Subscribe(_record->topic);
}

// The order of the branches matters. Text without a method is an answer to one of our requests,
// and a settle must pass before the session is connected. The rest is held back until then,
// because the handlers read _namespaces, which only a settle or a restore fills.
void WalletSessionClient::OnSessionMessage(const nlohmann::json& value) {
    const std::string method = TextOf(value, "method");
    if (method.empty()) {
        OnResponse(value);
    } else if (method == "wc_sessionSettle") {
        OnSettle(value);
    } else if (!_connected) {
        Warn("Dropped " + method + " before the session settled");
    } else if (method == "wc_sessionUpdate") {
        OnUpdate(value);
    } else if (method == "wc_sessionEvent") {
        OnEvent(value);
    } else if (method == "wc_sessionExtend") {
        // The new expiry counts from our own clock; nothing in the request's params is read.
        _record->expiry = NowMs() / 1000 + SESSION_SECONDS;
        SaveSession();
        Answer(value, true, EXTEND_ANSWER.tag, EXTEND_ANSWER.ttl);
    } else if (method == "wc_sessionPing") {
        Answer(value, true, PING_ANSWER.tag, PING_ANSWER.ttl);
    } else if (method == "wc_sessionDelete") {
        // byWallet is true and no delete is sent back, so the disconnect event is queued at once.
        EndSession(true, "The wallet ended the session");
    } else {
        // The name comes from the peer, so the log line takes at most 64 characters of it.
        Warn("Refused an unknown wallet request: " + method.substr(0, 64));
        AnswerError(value, -32601, "Method not found", UNKNOWN_ANSWER.tag, UNKNOWN_ANSWER.ttl);
    }
}

// The checks form one chain in which each relies on those before it: members are indexed only
// after their type was tested. The first failure leaves namespaces empty, and the wallet gets an
// error answer.
void WalletSessionClient::OnSettle(const nlohmann::json& request) {
    const nlohmann::json& params = request.value("params", nlohmann::json());
    std::string error;
    std::optional<SessionNamespaces> namespaces;
    if (!params.is_object()) {
        error = "no params";
    } else if (!params.value("relay", nlohmann::json()).is_object() ||
               !params["relay"].value("protocol", nlohmann::json()).is_string()) {
        error = "no relay protocol";
    } else if (!params.value("controller", nlohmann::json()).is_object() ||
               !FromHex(TextOf(params["controller"], "publicKey"), 32)) {
        error = "no controller key";
    } else if (!params.value("expiry", nlohmann::json()).is_number_integer() ||
               params["expiry"].get<int64_t>() <= NowMs() / 1000) {
        error = "the expiry is not in the future";
    } else {
        namespaces = SessionNamespaces::Parse(params.value("namespaces", nlohmann::json()), &error);
    }
    if (!namespaces) {
        Warn("Refused the wallet's session settle: " + error);
        AnswerError(request, 1003, "Invalid session settle request.", SETTLE_ANSWER.tag, SETTLE_ANSWER.ttl);
        return;
    }
    // A valid settle that comes again is acknowledged but changes nothing, so a redelivery cannot
    // undo later updates or raise the connected event twice.
    if (_connected) {
        Answer(request, true, SETTLE_ANSWER.tag, SETTLE_ANSWER.ttl);
        return;
    }
    const nlohmann::json& controller = params["controller"];
    _record->peerPublicKey = TextOf(controller, "publicKey");
    const nlohmann::json& metadata = controller.value("metadata", nlohmann::json());
    _record->peerUrl = metadata.is_object() ? TextOf(metadata, "url") : std::string();
    _record->expiry = params["expiry"].get<int64_t>();
    // The raw value is copied and the chain chosen before namespaces is moved from below.
    _record->namespaces = namespaces->value;
    _record->chainId = namespaces->ChainFor(_settings.chainId);
    // Sets the floor for OnUpdate and OnEvent: ids below the settle's are refused.
    _record->lastUpdateId = request["id"].get<int64_t>();
    _namespaces = std::move(*namespaces);
    Answer(request, true, SETTLE_ANSWER.tag, SETTLE_ANSWER.ttl);
    Connect(false);
}

void WalletSessionClient::Connect(bool restored) {
    _connected = true;
    // Fills _session, which the log line and the event below read.
    SessionChanged();
    SaveSession();
    Info(std::string(restored ? "Session restored with " : "Session approved with ") +
         std::to_string(_session.Accounts.size()) + " account(s) on chain " + std::to_string(_session.ChainId));
    // A copy, so the handler gets the session as it was at this moment, even if an update arrives
    // before the queue runs.
    WalletConnectSession session = _session;
    Raise([this, session] { SessionConnected.Invoke(this, session); });
}

// Rebuilds the public view from _record and _namespaces; both must be set. Call it after each
// change to them.
void WalletSessionClient::SessionChanged() {
    _session.ChainId = _record->chainId;
    _session.NetworkId = _record->chainId;
    _session.Accounts = _namespaces->AddressesFor(_record->chainId);
    _session.WalletMetadataUrl = _record->peerUrl;
    _session.ConnectionUri = ConnectionUri();
}

void WalletSessionClient::OnUpdate(const nlohmann::json& request) {
    const int64_t id = request["id"].get<int64_t>();
    const nlohmann::json& params = request.value("params", nlohmann::json());
    std::string error = "an update older than the last one";
    std::optional<SessionNamespaces> namespaces;
    // An equal id passes, so a redelivered update is applied again with the same outcome.
    if (id >= _record->lastUpdateId && params.is_object()) {
        namespaces = SessionNamespaces::Parse(params.value("namespaces", nlohmann::json()), &error);
    }
    if (!namespaces) {
        Warn("Refused a session update: " + error);
        AnswerError(request, 1003, "Invalid update request.", UPDATE_ANSWER.tag, UPDATE_ANSWER.ttl);
        return;
    }
    _record->lastUpdateId = id;
    _record->namespaces = namespaces->value;
    _namespaces = std::move(*namespaces);
    // Must follow the new namespaces. The shown chain stays if an account is still on it: at 137,
    // with new accounts only on 1, it becomes 1.
    _record->chainId = _namespaces->ChainFor(_record->chainId);
    Answer(request, true, UPDATE_ANSWER.tag, UPDATE_ANSWER.ttl);
    Updated("The wallet updated the session");
}

void WalletSessionClient::Updated(const std::string& what) {
    SaveSession();
    SessionChanged();
    Info(what + ": chain " + std::to_string(_session.ChainId));
    WalletConnectSession session = _session;
    Raise([this, session] { SessionUpdated.Invoke(this, session); });
}

void WalletSessionClient::OnEvent(const nlohmann::json& request) {
    const int64_t id = request["id"].get<int64_t>();
    const nlohmann::json& params = request.value("params", nlohmann::json());
    const nlohmann::json& event = params.is_object() ? params.value("event", nlohmann::json()) : nlohmann::json();
    const std::string name = event.is_object() ? TextOf(event, "name") : std::string();
    // The event's own chain, from params, is apart from any chain in its data; below it serves as
    // the fallback and as the place of bare addresses.
    std::optional<int32_t> eventChain =
        params.is_object() ? SessionNamespaces::ChainOfCaip2(TextOf(params, "chainId")) : std::nullopt;
    // An event counts only if the session names both its chain and its name, and if it is not
    // older than the last one handled.
    if (id < _record->lastUpdateId || !eventChain || !_namespaces->HasChain(*eventChain) ||
        !_namespaces->HasEvent(name)) {
        Warn("Dropped a session event outside the session" +
             (name.empty() ? std::string() : ": " + name.substr(0, 32)));
        return;
    }
    _record->lastUpdateId = id;
    const nlohmann::json& data = event.value("data", nlohmann::json());
    if (name == "chainChanged") {
        std::optional<int32_t> chain = ChainOfData(data);
        // Data that names no readable chain falls back to the chain the event was sent for.
        if (!chain) chain = eventChain;
        if (!_namespaces->HasChain(*chain)) {
            Warn("Dropped a chain change to a chain outside the session");
            return;
        }
        _record->chainId = *chain;
    } else if (name == "accountsChanged") {
        // The data lists addresses (or CAIP-10 accounts) on the event's chain, the current one first.
        if (!data.is_array() || data.empty()) {
            Warn("Dropped an accounts change without accounts");
            return;
        }
        std::vector<SessionAccount> accounts;
        for (const nlohmann::json& entry : data) {
            const std::string text = entry.is_string() ? entry.get<std::string>() : std::string();
            // A bare address is completed with the event's chain: on 137, "0x..." becomes
            // "eip155:137:0x...", and one parser then checks both forms.
            std::optional<SessionAccount> account = SessionNamespaces::ParseAccount(
                text.rfind("eip155:", 0) == 0 ? text : "eip155:" + std::to_string(*eventChain) + ":" + text);
            if (!account) {
                Warn("Dropped an accounts change with an account that is not a 0x address of 40 hex digits");
                return;
            }
            accounts.push_back(*account);
        }
        // Only the accounts on the event's chain are replaced; those on other chains follow the
        // new ones. The swap happens after every entry has parsed, so one bad address leaves the
        // list as it was.
        std::vector<SessionAccount> rest;
        for (const SessionAccount& old : _namespaces->accounts) {
            if (old.chainId != *eventChain) rest.push_back(old);
        }
        accounts.insert(accounts.end(), rest.begin(), rest.end());
        _namespaces->accounts = std::move(accounts);
        _record->chainId = *eventChain;
    } else {
        return; // another event of the session: nothing the SDK reads
    }
    Updated("The wallet changed the session");
}

void WalletSessionClient::OnResponse(const nlohmann::json& response) {
    const auto pending = _requests.find(response["id"].get<int64_t>());
    if (pending == _requests.end()) return; // a ping's answer, or one that came after its time-out
    // Taken out before the erase, which destroys the entry.
    std::function<void(WalletAnswer)> done = std::move(pending->second.done);
    _requests.erase(pending);
    WalletAnswer answer;
    // An error wins over a result if an answer carries both.
    if (const auto error = response.find("error"); error != response.end()) {
        answer.error = error->is_object() ? TextOf(*error, "message") : std::string();
        if (answer.error.empty()) answer.error = "the wallet refused";
    } else if (const auto result = response.find("result"); result != response.end()) {
        answer.ok = true;
        answer.result = *result;
    } else {
        answer.error = "the wallet's answer has no result";
    }
    Raise([done = std::move(done), answer] { done(answer); });
}

void WalletSessionClient::SendRequest(WalletRequest request, std::function<void(WalletAnswer)> done) {
    if (!_connected || !_record) {
        // A failure also reaches done through the queue, never inside this call, so callers can
        // rely on one order of events.
        Raise([done = std::move(done)] { done(WalletAnswer{false, nullptr, "no wallet session is connected"}); });
        return;
    }
    const int64_t id = NextId();
    // One moment in two units: the wallet gets seconds, and the local deadline is the same value
    // times 1000. At 1000500 ms with a ttl of 300 s that is 1300 and 1300000.
    const int64_t expiry = NowMs() / 1000 + _settings.requestTtlSeconds;
    const nlohmann::json body = {
        {"id", id},
        {"jsonrpc", "2.0"},
        {"method", "wc_sessionRequest"},
        {"params",
         {{"request", {{"method", request.method}, {"params", request.params}, {"expiryTimestamp", expiry}}},
          {"chainId", "eip155:" + std::to_string(_session.ChainId)}}}};
    // Only the method is logged; the params may hold what the user is to sign.
    Info("Asked the wallet: " + request.method);
    if (!Publish(_record->topic, _record->symKey, body, _settings.requestTtlSeconds, REQUEST_TAG, true)) {
        Raise([done = std::move(done)] {
            done(WalletAnswer{false, nullptr, "the request could not be sent to the wallet"});
        });
        return;
    }
    // Registered only after the publish succeeded, so a request that failed above is not reported
    // a second time as timed out.
    _requests[id] = PendingRequest{std::move(done), expiry * 1000};
}

void WalletSessionClient::Rejected(const std::string& message) {
    Info("Session rejected: " + message);
    // A fresh pairing, so the next deep link asks the wallet again.
    StartPairing();
    // Queued after the new pairing is made, so the handler already finds its connection URI.
    Raise([this, message] { SessionRejected.Invoke(this, message); });
}

void WalletSessionClient::Disconnect() {
    // Read before EndSession clears both. Without a settled session nothing is sent, but
    // EndSession still runs and reports the disconnect.
    const bool sendsDelete = _connected && _record;
    if (sendsDelete) {
        Publish(_record->topic, _record->symKey,
                {{"id", NextId()},
                 {"jsonrpc", "2.0"},
                 {"method", "wc_sessionDelete"},
                 {"params", {{"message", "User disconnected."}, {"code", 6000}}}},
                DELETE.ttl, DELETE.tag, false);
        // The pairing has its own topic and key, so it gets a delete of its own.
        if (!_record->pairingKey.empty() && !_record->pairingTopic.empty()) {
            Publish(_record->pairingTopic, _record->pairingKey,
                    {{"id", NextId()},
                     {"jsonrpc", "2.0"},
                     {"method", "wc_pairingDelete"},
                     {"params", {{"message", "User disconnected."}, {"code", 6000}}}},
                    PAIRING_DELETE.ttl, PAIRING_DELETE.tag, false);
        }
    }
    // Comes after both publishes, because it drops the record with the keys they are sealed under.
    EndSession(false, "The session was ended", sendsDelete);
}

void WalletSessionClient::SaveSession() {
    if (_platform.secrets == nullptr || !_record) return;
    if (!_record->Save(*_platform.secrets)) Warn("The wallet session could not be saved");
}

// Clears the session in memory and in the store, and fails the open requests. The disconnect event
// is queued here, or later by Update when a delete still has to go out. No new pairing is started
// here.
void WalletSessionClient::EndSession(bool byWallet, const std::string& why, bool sendsDelete) {
    Info(why);
    const bool wasConnected = _connected;
    _connected = false;
    _endedByWallet = byWallet;
    if (_record) {
        _relay->Unsubscribe(_record->topic);
        if (!_record->pairingTopic.empty()) _relay->Unsubscribe(_record->pairingTopic);
    }
    _record.reset();
    _namespaces.reset();
    if (_platform.secrets != nullptr) SessionRecord::Forget(*_platform.secrets);
    for (auto& [id, pending] : _requests) {
        // Each waiting caller gets an answer; without this its callback would be lost when the map
        // is cleared.
        Raise([done = std::move(pending.done)] { done(WalletAnswer{false, nullptr, "the session ended"}); });
    }
    _requests.clear();
    if (sendsDelete) {
        // The relay may still be connecting (a session restored a moment ago): the delete must reach it first.
        _endFlushUntilMs = NowMs() + END_FLUSH_MS;
        if (_relay) _relay->Connect();
        return;
    }
    // When we end it, the event comes even if nothing was connected.
    if (wasConnected || !byWallet) Raise([this] { SessionDisconnected.Invoke(this); });
}

// Tells whether a wallet could still take the current request. An approved or connected session
// counts as live.
bool WalletSessionClient::RequestIsLive() const {
    if (_connected || _record) return true;
    if (_pairingTopic.empty()) return false;
    const int64_t ttlMs = std::min(_settings.relayTtlSeconds, _settings.proposalTtlSeconds) * 1000;
    // The margin is capped at a quarter of the ttl, so a short ttl is not eaten up by it: with 300
    // s it is at most 75 s, which leaves about 225 s or more.
    const int64_t marginMs = std::min(PRESS_MARGIN_SECONDS * 1000, ttlMs / 4);
    const int64_t now = NowMs();
    // Both limits must hold: the time since the proposal was made, and the expiry written into it,
    // which was rounded down to a whole second.
    return now - _proposedMs < ttlMs - marginMs && now < _pairingExpiry * 1000 - marginMs;
}

// An approved or connected session is left alone, and so is a client whose last pairing could not
// be made.
void WalletSessionClient::RenewExpiredPairing() {
    // A wallet refuses a proposal past its expiry: a pairing nobody took in time is made anew.
    if (_connected || _record || _pairingTopic.empty() || NowMs() / 1000 < _pairingExpiry) return;
    Info("The pairing expired unused; a fresh one is made");
    StartPairing();
}

// Queues the call for the end of Update; nothing here runs it directly.
void WalletSessionClient::Raise(std::function<void()> raise) { _pendingEvents.push_back(std::move(raise)); }

// Drives everything that depends on time. The relay ticks first, so an answer it delivers now is
// taken before the same request could be timed out below. The handlers run last, when the state is
// settled.
void WalletSessionClient::Update() {
    if (_relay) _relay->Tick();
    const int64_t now = NowMs();
    if (_connected && _record && _record->expiry <= now / 1000) EndSession(false, "The wallet session expired");
    if (_relay) RenewExpiredPairing();
    // A delete sets this deadline, and a delete needs a record, so _relay exists here. The event
    // waits until the publishes are out or the time is up, whichever comes first.
    if (_endFlushUntilMs > 0 && (_relay->PendingPublishes() == 0 || now >= _endFlushUntilMs)) {
        if (_relay->PendingPublishes() > 0) Warn("The relay did not take the session end in time");
        _endFlushUntilMs = 0;
        Raise([this] { SessionDisconnected.Invoke(this); });
    }
    for (auto it = _requests.begin(); it != _requests.end();) {
        if (it->second.deadlineMs > now) {
            ++it;
            continue;
        }
        // Moved out before the erase below; a later answer under this id finds no entry and is
        // ignored.
        Raise([done = std::move(it->second.done), seconds = _settings.requestTtlSeconds] {
            done(WalletAnswer{false, nullptr, "no answer from the wallet in " + std::to_string(seconds) + " s"});
        });
        it = _requests.erase(it);
    }
    if (_pendingEvents.empty()) return;
    std::vector<std::function<void()>> events;
    // Handlers may queue more events. Those land in the emptied member list and run on the next
    // Update, while this loop walks a list that does not change under it.
    events.swap(_pendingEvents);
    for (const std::function<void()>& raise : events) {
        raise();
        // A handler may have destroyed this client (the orchestrator resets it on a disconnect).
        if (IsDestroyed() || GetGameObject().IsDestroyed()) return;
    }
}

// The session stays with the wallet over a quit: the next start restores it.
void WalletSessionClient::OnApplicationQuit() {}

void WalletSessionClient::OnDestroy() {
    // Events and answers still in the queue are dropped without being run.
    _pendingEvents.clear();
    if (_relay) {
        // Graceful: a delete already handed over still reaches the relay.
        _relay->Close();
        _relay.reset();
    }
}

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
