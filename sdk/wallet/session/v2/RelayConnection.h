#pragma once
// One web socket to the v2 relay, on the engine's client (ws or wss, verified as the factory was made). The
// address carries a fresh auth token on every connect. Topics subscribed stay subscribed across a dropped
// socket: it reconnects with back-off (1 s doubling to 30 s) and subscribes to all of them again with one
// irn_batchSubscribe, and publishes the relay has not confirmed are sent again. Every delivery is
// acknowledged; one already handed on (same topic and message) or for a topic not subscribed is dropped with
// a line.
//
// Frame loop only: the socket's callbacks (and the handlers they reach) run there, as the socket hands them over;
// Tick() runs the reconnect timer. Topics, messages and the token never reach a log line.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "sdk/wallet/session/WebSocketConnection.h"
#include "sdk/wallet/session/v2/Bytes.h"

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

struct RelayConnectionOptions {
    std::string relayAddress; // ws:// or wss://, also the token's audience exactly
    std::string projectId;
    Bytes clientSeed;    // the long-lived Ed25519 seed
    std::string subject; // 64 hex, random per process
    WebSocketFactory sockets;
    std::function<int64_t()> nowMs;                  // Unix milliseconds
    std::function<void(const std::string&)> logLine; // warnings; never given a secret
};

class RelayConnection {
public:
    static constexpr int64_t FIRST_BACKOFF_MS = 1000;
    static constexpr int64_t MAX_BACKOFF_MS = 30000;
    static constexpr size_t REMEMBERED_DELIVERIES = 512;
    static constexpr const char* USER_AGENT = "wc-2/cpp-veyra-1.0/linux/desktop";

    // (topic, message, publishedAt ms): a delivery on a subscribed topic, acknowledged, not seen before.
    using DeliveryHandler = std::function<void(const std::string&, const std::string&, int64_t)>;

    RelayConnection(RelayConnectionOptions options, DeliveryHandler onDelivery);
    ~RelayConnection();
    RelayConnection(const RelayConnection&) = delete;
    RelayConnection& operator=(const RelayConnection&) = delete;

    // Opens the socket (once; later drops reconnect by themselves).
    void Connect();
    // Subscribes now when open, else on the next open; idempotent.
    void Subscribe(const std::string& topic);
    // Leaves the topic; queued publishes to it stay.
    void Unsubscribe(const std::string& topic);
    // Sends now when open, else on the next open; kept until the relay confirms it.
    void Publish(const std::string& topic, const std::string& message, int64_t ttlSeconds, int tag, bool prompt);
    // Closes for good: no reconnect.
    void Close();
    void Tick();

    bool IsOpen() const;
    bool IsSubscribed(const std::string& topic) const { return _topics.count(topic) > 0; }
    size_t PendingPublishes() const { return _pending.size(); }
    // The URL of the next connect, token included; for tests (it carries no key, but is not logged).
    std::string ConnectUrl() const;
    // Raised after every open (the first and each reconnect), once subscriptions are sent.
    std::function<void()> onOpen;

private:
    struct PendingPublish {
        int64_t id = 0;
        std::string topic;
        std::string message;
        int64_t ttl = 0;
        int tag = 0;
        bool prompt = false;
    };
    void OpenSocket();
    void OnOpen();
    void OnClose();
    void OnText(const std::string& text);
    void Send(const std::string& text);
    int64_t NextId();
    void Log(const std::string& line) const;

    RelayConnectionOptions _options;
    DeliveryHandler _onDelivery;
    std::unique_ptr<WebSocketConnection> _socket;
    bool _wanted = false;
    bool _everOpened = false;
    int64_t _backoffMs = FIRST_BACKOFF_MS;
    int64_t _reconnectAtMs = 0;
    int64_t _lastId = 0;
    std::set<std::string> _topics;
    std::map<std::string, std::string> _subscriptionIds;        // topic -> the relay's id
    std::map<int64_t, std::string> _subscribeRequests;          // request id -> topic
    std::map<int64_t, std::vector<std::string>> _batchRequests; // request id -> topics, in order
    std::deque<PendingPublish> _pending;
    std::unordered_set<std::string> _seen;
    std::deque<std::string> _seenOrder;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
