/*
 * Keeps a set of wanted topics and a queue of unconfirmed publishes, and replays both whenever a
 * socket opens. Calls change that state first and send only if the socket is open, so work done
 * offline waits for the next open. Incoming text is parsed once, then either matched by request id
 * to a waiting subscribe or publish, or acknowledged, filtered and handed to the delivery handler.
 * A lost socket only sets a time; Tick must be called regularly for the reconnect to happen.
 */
#include "sdk/wallet/session/v2/RelayConnection.h"

#include <algorithm>

#include "sdk/wallet/session/v2/RelayAuthToken.h"
#include "sdk/wallet/session/v2/RelayRpc.h"
#include "sdk/wallet/session/v2/Sha256.h"

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

namespace {

// Percent-encodes each byte outside the unreserved set: "/" is 0x2F, so the high and low halves 2
// and 15 give "%2F". The unsigned char keeps bytes above 127 from turning negative, which isalnum
// and the digit index do not allow.
std::string UrlEncode(const std::string& text) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(DIGITS[c >> 4]);
            out.push_back(DIGITS[c & 15]);
        }
    }
    return out;
}

} // namespace

RelayConnection::RelayConnection(RelayConnectionOptions options, DeliveryHandler onDelivery)
    : _options(std::move(options)),
      _onDelivery(std::move(onDelivery)) {}

// Clears the shared flag before closing. Each socket callback holds its own copy of the pointer,
// so one that runs after destruction still reads a valid flag and returns before touching this
// object.
RelayConnection::~RelayConnection() {
    *_alive = false;
    if (_socket) _socket->Close();
}

std::string RelayConnection::ConnectUrl() const {
    const std::string token =
        RelayAuthToken::Sign(_options.clientSeed, _options.subject, _options.relayAddress, _options.nowMs() / 1000);
    std::string base = _options.relayAddress;
    // The relay address has no path of its own: the query goes on "/".
    if (base.find('/', base.find("//") + 2) == std::string::npos) base += "/";
    // Sorted keys, as the reference clients send them.
    return base + "?auth=" + token + "&projectId=" + UrlEncode(_options.projectId) + "&ua=" + UrlEncode(USER_AGENT) +
           "&useOnCloseEvent=true";
}

void RelayConnection::Connect() {
    // A second call while a connection is wanted does nothing, so it cannot replace a socket in
    // use or one waiting for its reconnect.
    if (_wanted) return;
    _wanted = true;
    OpenSocket();
}

void RelayConnection::OpenSocket() {
    if (!_options.sockets) {
        Log("No web socket factory for the relay");
        return;
    }
    std::shared_ptr<bool> alive = _alive;
    engine::WebSocketClient::Callbacks callbacks;
    callbacks.onOpen = [this, alive] {
        if (*alive) OnOpen();
    };
    callbacks.onMessage = [this, alive](std::vector<uint8_t> bytes) {
        if (*alive) OnText(std::string(bytes.begin(), bytes.end()));
    };
    callbacks.onError = [this, alive](const std::string& error) {
        // The engine's error names the host and the failure, never the query.
        if (*alive) Log("Relay socket error: " + error);
    };
    callbacks.onClose = [this, alive](engine::WebSocketCloseCode) {
        if (*alive) OnClose();
    };
    // The assignment destroys the previous socket, which is why this must not run inside one of
    // that socket's callbacks.
    _socket = _options.sockets(ConnectUrl(), std::move(callbacks));
    _socket->Connect();
}

// Brings a new socket up to date in a fixed order: subscriptions, then unconfirmed publishes, then
// the onOpen handler. The handler comes last because a Publish made in it is sent at once and also
// queued; run before the loop, it would go out twice.
void RelayConnection::OnOpen() {
    _backoffMs = FIRST_BACKOFF_MS;
    // Answers to requests made on the old socket are no longer awaited, as every topic is
    // requested again below under new ids.
    _subscribeRequests.clear();
    _batchRequests.clear();
    if (!_topics.empty()) {
        std::vector<std::string> topics(_topics.begin(), _topics.end());
        if (_everOpened) {
            // One request for all of them, as the reference clients do after a reconnect.
            const int64_t id = NextId();
            _batchRequests[id] = topics;
            Send(RelayRpc::BatchSubscribe(id, topics));
        } else {
            for (const std::string& topic : topics) {
                const int64_t id = NextId();
                _subscribeRequests[id] = topic;
                Send(RelayRpc::Subscribe(id, topic));
            }
        }
    }
    _everOpened = true;
    // Each message keeps the id it was first given, so a confirmation still finds its entry after
    // any number of resends.
    for (const PendingPublish& p : _pending)
        Send(RelayRpc::Publish(p.id, p.topic, p.message, p.ttl, p.tag, p.prompt));
    if (onOpen) onOpen();
}

// Schedules the next attempt and doubles the wait for the one after: 1, 2, 4, 8, 16, then 30 s, as
// 32 is cut to the maximum. A successful open resets it to 1 s. After Close() the connection is no
// longer wanted and nothing is scheduled.
void RelayConnection::OnClose() {
    if (!_wanted) return;
    Log("The relay connection was lost; reconnecting in " + std::to_string(_backoffMs / 1000) + " s");
    _reconnectAtMs = _options.nowMs() + _backoffMs;
    _backoffMs = std::min(_backoffMs * 2, MAX_BACKOFF_MS);
}

void RelayConnection::Subscribe(const std::string& topic) {
    if (!_topics.insert(topic).second) return;
    // The topic is already in the set, so OnOpen will request it.
    if (!IsOpen()) return;
    const int64_t id = NextId();
    _subscribeRequests[id] = topic;
    Send(RelayRpc::Subscribe(id, topic));
}

void RelayConnection::Unsubscribe(const std::string& topic) {
    // Removing the topic first makes OnText drop further deliveries for it, even those the relay
    // sent before it handled the request.
    if (_topics.erase(topic) == 0) return;
    const auto sub = _subscriptionIds.find(topic);
    if (sub != _subscriptionIds.end()) {
        if (IsOpen()) Send(RelayRpc::Unsubscribe(NextId(), topic, sub->second));
        _subscriptionIds.erase(sub);
    }
}

// Queues the message whether or not it could be sent; the entry leaves the queue only when the
// relay answers its id, with a result or an error.
void RelayConnection::Publish(const std::string& topic, const std::string& message, int64_t ttlSeconds, int tag,
                              bool prompt) {
    PendingPublish p{NextId(), topic, message, ttlSeconds, tag, prompt};
    if (IsOpen()) Send(RelayRpc::Publish(p.id, p.topic, p.message, p.ttl, p.tag, p.prompt));
    _pending.push_back(std::move(p));
}

void RelayConnection::Close() {
    _wanted = false;
    if (_socket) _socket->Close();
}

bool RelayConnection::IsOpen() const { return _socket && _socket->IsOpen(); }

void RelayConnection::Tick() {
    // The socket's callbacks reach the frame loop through the engine's queue, before the frame's ticks; a
    // reconnect is made only here, never inside one of them.
    if (_wanted && _reconnectAtMs > 0 && _options.nowMs() >= _reconnectAtMs) {
        // Zero means no attempt is due. Clearing it first gives one attempt per lost socket;
        // OnClose sets the next time.
        _reconnectAtMs = 0;
        OpenSocket();
    }
}

// Handles one frame. Answers are looked up among single subscribes, batch subscribes and publishes
// in turn; NextId gives no id twice, so at most one entry matches. Only a delivery leaves the
// switch and reaches the code after it.
void RelayConnection::OnText(const std::string& text) {
    std::string error;
    std::optional<RelayRpc::Frame> frame = RelayRpc::Read(text, &error);
    if (!frame) {
        Log("Dropped a relay frame: " + error);
        return;
    }
    using Kind = RelayRpc::Frame::Kind;
    switch (frame->kind) {
    case Kind::Request:
        Send(RelayRpc::MethodNotFound(frame->id));
        return;
    case Kind::Result:
    case Kind::Error: {
        // Requests made here carry integer ids, so an answer with a text id cannot belong to one.
        if (!frame->numberId) return;
        const int64_t id = *frame->numberId;
        const bool ok = frame->kind == Kind::Result;
        if (auto sub = _subscribeRequests.find(id); sub != _subscribeRequests.end()) {
            if (ok && frame->result.is_string()) _subscriptionIds[sub->second] = frame->result.get<std::string>();
            if (!ok) Log("The relay refused a subscription: " + frame->errorMessage);
            _subscribeRequests.erase(sub);
            return;
        }
        if (auto batch = _batchRequests.find(id); batch != _batchRequests.end()) {
            if (ok && frame->result.is_array()) {
                // Ids are paired with topics by position, up to the shorter list: with three
                // topics and two ids, the third topic gets no new id.
                for (size_t i = 0; i < batch->second.size() && i < frame->result.size(); ++i) {
                    if (frame->result[i].is_string()) {
                        _subscriptionIds[batch->second[i]] = frame->result[i].get<std::string>();
                    }
                }
            }
            if (!ok) Log("The relay refused the subscriptions: " + frame->errorMessage);
            _batchRequests.erase(batch);
            return;
        }
        const auto pending =
            std::find_if(_pending.begin(), _pending.end(), [id](const PendingPublish& p) { return p.id == id; });
        if (pending != _pending.end()) {
            if (!ok) Log("The relay refused a message: " + frame->errorMessage);
            // A refused message is removed as well, so it is not sent again on the next open.
            _pending.erase(pending);
        }
        return;
    }
    case Kind::Delivery:
        break;
    }
    // Acknowledged before the filters below, so repeats and messages for unwanted topics are
    // confirmed too.
    Send(RelayRpc::Acknowledge(frame->id));
    const RelayRpc::Delivery& delivery = frame->delivery;
    if (_topics.count(delivery.topic) == 0) {
        Log("Dropped a relay message for a topic not subscribed");
        return;
    }
    // The topic is 64 characters, as Read checked, so topic and hash cannot run together
    // ambiguously. Hashing keeps the remembered key short whatever the message's size.
    std::string key = delivery.topic + ToHex(Sha256(delivery.message));
    if (!_seen.insert(key).second) return; // the relay sent it again (a reconnect): handled already
    _seenOrder.push_back(std::move(key));
    // The set answers lookups and the queue remembers age; both hold the same keys. The 513th key
    // pushes out the oldest, after which that message would count as new.
    if (_seenOrder.size() > REMEMBERED_DELIVERIES) {
        _seen.erase(_seenOrder.front());
        _seenOrder.pop_front();
    }
    if (_onDelivery) _onDelivery(delivery.topic, delivery.message, delivery.publishedAtMs);
}

// A failed send is only logged. Subscriptions and publishes survive it, since their topic or queue
// entry stays for the next open.
void RelayConnection::Send(const std::string& text) {
    if (_socket && !_socket->SendText(text)) Log("A relay request could not be sent");
}

// With the clock at 5 ms the first id is 5000 and a second in the same millisecond is 5001; a
// clock set back also just continues from the last id.
int64_t RelayConnection::NextId() {
    // Unique and growing: the clock's milliseconds times 1000, never below the last one plus one.
    _lastId = std::max(_lastId + 1, _options.nowMs() * 1000);
    return _lastId;
}

void RelayConnection::Log(const std::string& line) const {
    if (_options.logLine) _options.logLine(line);
}

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
