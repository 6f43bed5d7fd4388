/*
 * Runs one socket to the bridge and turns its callbacks into a single open outcome and message
 * events. Open stores the caller's callback, makes the client through the factory and connects it;
 * the open or close report then ends the wait through EndOpenWait. Incoming frames are parsed,
 * acknowledged and raised as events in that order, and outgoing messages, subscriptions and
 * acknowledgements included, pass through SendMessage. The factory must be set before Open, and
 * Subscribe succeeds only while the socket can send.
 */
#include "sdk/wallet/session/NativeWebSocketTransport.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "sdk/core/VeyraSdk.h"

namespace VeyraSDK::Scripts::Wallet::Session {

namespace {

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Searching goes on behind the inserted text, so a replacement is never searched again.
        // from must not be empty, or the loop would match at each position without end.
        at += to.size();
    }
    return text;
}

} // namespace

std::string NativeWebSocketTransport::ToWebSocketUrl(std::string_view url) {
    // Only the matched scheme is replaced further on: a url starting with "https" keeps a later
    // plain "http", while one starting with "http" also turns a later "https" into "wss".
    if (url.rfind("https", 0) == 0) {
        return ReplaceAll(std::string(url), "https", "wss");
    }
    if (url.rfind("http", 0) == 0) {
        return ReplaceAll(std::string(url), "http", "ws");
    }
    return std::string(url);
}

SdkLogger& NativeWebSocketTransport::Logger() { return VeyraSdk::Of(GetEngine()).Logger(); }

void NativeWebSocketTransport::Open(const std::string& url, std::function<void(bool)> done) {
    currentUrl = ToWebSocketUrl(url);
    // The socket it replaces calls back no more once it is gone.
    _openDone = {};
    client.reset();
    if (!_factory) {
        GetEngine().GetLog().Error("OnError no web socket factory");
        if (done) done(false);
        return;
    }
    // Stored before Connect, so the wait is in place before the socket can report an outcome.
    _openDone = std::move(done);
    engine::WebSocketClient::Callbacks callbacks;
    // Each runs on the frame loop, and may end with the socket replaced or gone: none touches it after.
    callbacks.onOpen = [this] { OnSocketOpen(); };
    callbacks.onMessage = [this](std::vector<uint8_t> bytes) { OnMessageReceived(bytes); };
    callbacks.onClose = [this](engine::WebSocketCloseCode code) { OnSocketClose(code); };
    engine::Log* log = &GetEngine().GetLog();
    // An error is only logged; the wait ends with the open or close report.
    callbacks.onError = [log](const std::string& error) { log->Error("OnError " + error); };
    client = _factory(currentUrl, std::move(callbacks));
    client->Connect();
}

void NativeWebSocketTransport::OnSocketOpen() {
    EndOpenWait(true);
    OpenReceived.Invoke(this, MessageReceivedEventArgs{{}, this});
}

void NativeWebSocketTransport::OnSocketClose(engine::WebSocketCloseCode code) {
    Logger().Log(std::string("OnClose ") + engine::WebSocketCloseCodeName(code));
    EndOpenWait(false);
}

// The callback is taken out and the member cleared before the call, because done may call Open
// again, and clearing afterwards would wipe the new wait. It also runs once at most: a close long
// after a successful open finds nothing to end.
void NativeWebSocketTransport::EndOpenWait(bool opened) {
    if (!_openDone) return;
    std::function<void(bool)> done = std::move(_openDone);
    _openDone = {};
    done(opened);
}

bool NativeWebSocketTransport::Subscribe(const std::string& topic) {
    Logger().Log("Subscribe");
    // Sending comes first, so a failed send leaves the topic list and opened as they were.
    if (!SendMessage(NetworkMessage{topic, "sub", "", true})) {
        return false;
    }
    if (std::find(subscribedTopics.begin(), subscribedTopics.end(), topic) == subscribedTopics.end()) {
        subscribedTopics.push_back(topic);
    }
    opened = true;
    return true;
}

bool NativeWebSocketTransport::SendMessage(const NetworkMessage& message) {
    return client != nullptr && client->SendText(message.ToJson());
}

void NativeWebSocketTransport::OnMessageReceived(const std::vector<uint8_t>& bytes) {
    std::string error;
    const std::string text(bytes.begin(), bytes.end());
    std::optional<NetworkMessage> message = NetworkMessage::FromJson(text, &error);
    if (!message) {
        GetEngine().GetLog().Error("Exception the frame is not a bridge message: " + error);
        return;
    }
    // Acknowledged before the event is raised, since a listener may close the socket and the
    // acknowledgement could then no longer go out. The topic is also needed before the message is
    // moved into the event.
    if (!SendMessage(NetworkMessage{message->Topic, "ack", "", true})) {
        GetEngine().GetLog().Error("Exception the acknowledgement cannot be sent");
        return;
    }
    MessageReceived.Invoke(this, MessageReceivedEventArgs{std::move(*message), this});
}

void NativeWebSocketTransport::Close() {
    // A pending wait is dropped uncalled: whoever called Open hears neither true nor false after
    // this.
    _openDone = {};
    // The socket closes itself as it goes: what was already sent goes out first.
    client.reset();
    opened = false;
}

void NativeWebSocketTransport::Dispose() {
    _openDone = {};
    if (client != nullptr) {
        // Without the cancel, letting the client go would close it gracefully, as Close does.
        client->Cancel();
    }
    client.reset();
}

// Graceful, unlike Dispose: what was already sent still reaches the bridge.
void NativeWebSocketTransport::OnDestroy() { Close(); }

} // namespace VeyraSDK::Scripts::Wallet::Session
