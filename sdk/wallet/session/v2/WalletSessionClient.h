#pragma once
// The dapp side of a v2 wallet session (a relay, X25519 + ChaCha20-Poly1305 envelopes, namespaces) behind the
// orchestrator's wallet-client contract. Initialize restores a saved, unexpired session, or makes a pairing:
// a fresh pairing key and topic, a proposer key pair and the session proposal published on the pairing topic.
// WalletPrepared follows once the relay is open with the proposal sent, so the deep link (and the code) may
// carry the pairing URI. The wallet's approval gives the session key (X25519 with the proposer key, HKDF); the
// settle on the session topic then connects. Updates, events (chainChanged, accountsChanged), extend, ping and
// delete are served as the reference peers expect, and answered with their tags and ttls.
//
// Frame loop only. Session events are raised from this component's frame tick, never from inside the relay's
// delivery, so a handler may destroy the client at once. Keys, topics and the pairing URI never reach a log
// line; the saved session is kept only in the protected store.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/core/WalletConnectClient.h"
#include "sdk/wallet/session/JsonRpcRecords.h"
#include "sdk/wallet/session/WebSocketConnection.h"
#include "sdk/wallet/session/v2/Bytes.h"
#include "sdk/wallet/session/v2/SessionNamespaces.h"
#include "sdk/wallet/session/v2/SessionRecord.h"

namespace engine {
class DeploymentSettings;
class ProtectedStorage;
class Services;
class Templates;
class UrlOpener;
} // namespace engine

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

class RelayConnection;

struct WalletSessionSettings {
    std::string relayAddress; // ws:// or wss://
    std::string projectId;
    int32_t chainId = 137;
    ClientMeta appData;
    bool waitForWalletOnStart = true;
    int64_t proposalTtlSeconds = 300;
    int64_t requestTtlSeconds = 300; // a session request's expiry, and its time-out here
    // How long the relay keeps an undelivered message at most ("relayTtlSeconds"; a relay may cap the ttl asked).
    int64_t relayTtlSeconds = 300;
};

// What the client uses of the platform; a missing one skips its part of the work with a log line. Each must
// outlive the client.
struct WalletSessionPlatform {
    engine::UrlOpener* urlOpener = nullptr;
    engine::ProtectedStorage* secrets = nullptr;
    WebSocketFactory sockets;
    std::function<int64_t()> nowMs; // Unix milliseconds; the system clock when empty
};

class WalletSessionClient : public WalletConnectClient {
public:
    static constexpr const char* TEMPLATE_NAME = "Veyra/WalletSessionV2";
    static constexpr int64_t SESSION_SECONDS = 7 * 86400;
    // How long a dapp-side end waits for the relay to take the delete before SessionDisconnected.
    static constexpr int64_t END_FLUSH_MS = 5000;
    // A pairing this close to its expiry is not opened: the wallet would refuse the proposal once it gets there.
    static constexpr int64_t PRESS_MARGIN_SECONDS = 30;

    WalletSessionClient(WalletSessionSettings settings, WalletSessionPlatform platform);
    ~WalletSessionClient() override;

    // The settings of a game: "relayAddress", "walletProjectId", the app's metadata.
    static WalletSessionSettings SettingsFrom(const engine::DeploymentSettings& deployment);
    // Sockets verified against "caFile", the opener and the protected store.
    static WalletSessionPlatform PlatformFrom(engine::Services& services);
    static void RegisterTemplate(engine::Templates& templates, WalletSessionSettings settings,
                                 WalletSessionPlatform platform);

    void Initialize() override;
    // The pairing URI (wc:<topic>@2?...); empty while there is none.
    std::string ConnectionUri() const override;
    void OpenDeepLink() override;
    void OpenDeepLink(Wallets wallet) override;
    void Disconnect() override;
    void SendRequest(WalletRequest request, std::function<void(WalletAnswer)> done) override;
    // A session (connected or restored) needs no request; otherwise the proposal must be well within its expiry and
    // the relay's time to live (less a quarter of the shorter, at most PRESS_MARGIN_SECONDS).
    bool RequestIsLive() const override;

    bool Connected() const { return _connected; }
    const WalletConnectSession& Session() const { return _session; }
    RelayConnection* Relay() const { return _relay.get(); }

    void Update() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    struct PendingRequest {
        std::function<void(WalletAnswer)> done;
        int64_t deadlineMs = 0;
    };
    // Lines through this engine's SDK logger.
    void Info(const std::string& line);
    void Warn(const std::string& line);
    void Error(const std::string& line);
    int64_t NowMs() const;
    int64_t NextId();
    void StartPairing();
    void RenewExpiredPairing();
    bool Restore();
    void OnDelivery(const std::string& topic, const std::string& message);
    void OnPairingMessage(const nlohmann::json& value);
    void OnSessionMessage(const nlohmann::json& value);
    void OnApproval(const nlohmann::json& result);
    void OnSettle(const nlohmann::json& request);
    void OnUpdate(const nlohmann::json& request);
    void OnEvent(const nlohmann::json& request);
    void OnResponse(const nlohmann::json& response);
    void Rejected(const std::string& message);
    // Seals the body and hands it to the relay (which keeps it until the relay takes it); false when it cannot
    // be sealed.
    bool Publish(const std::string& topic, const Bytes& key, const nlohmann::json& body, int64_t ttl, int tag,
                 bool prompt);
    void Answer(const nlohmann::json& request, nlohmann::json result, int tag, int64_t ttl);
    void AnswerError(const nlohmann::json& request, int64_t code, const std::string& message, int tag, int64_t ttl);
    void Connect(bool restored);
    void SessionChanged();
    // Saves the session and raises SessionUpdated, with a line.
    void Updated(const std::string& what);
    void SaveSession();
    // sendsDelete: the relay still has the delete to take; SessionDisconnected waits for it (END_FLUSH_MS at most).
    void EndSession(bool byWallet, const std::string& why, bool sendsDelete = false);
    void Raise(std::function<void()> raise);

    WalletSessionSettings _settings;
    WalletSessionPlatform _platform;
    std::unique_ptr<RelayConnection> _relay;
    Bytes _pairingKey;
    std::string _pairingTopic;
    int64_t _pairingExpiry = 0;
    int64_t _proposedMs = 0;
    Bytes _proposerPrivate;
    Bytes _proposerPublic;
    int64_t _proposalId = 0;
    std::optional<SessionRecord> _record; // the session key is known (approved), settled or not
    std::optional<SessionNamespaces> _namespaces;
    WalletConnectSession _session;
    std::map<int64_t, PendingRequest> _requests;
    int64_t _lastId = 0;
    int64_t _endFlushUntilMs = 0; // a dapp-side end waiting for the relay, 0 when none
    bool _initialized = false;
    bool _prepared = false;
    bool _connected = false;
    std::vector<std::function<void()>> _pendingEvents;
};

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
