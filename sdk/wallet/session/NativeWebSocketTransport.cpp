#include "sdk/wallet/session/NativeWebSocketTransport.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "sdk/core/VQLogger.h"
#include "sdk/wallet/session/AsyncWebSocket.h"

namespace VeyraSDK::Scripts::Wallet::Session {

namespace {

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

} // namespace

std::string NativeWebSocketTransport::ToWebSocketUrl(std::string_view url) {
    if (url.rfind("https", 0) == 0) {
        return ReplaceAll(std::string(url), "https", "wss");
    }
    if (url.rfind("http", 0) == 0) {
        return ReplaceAll(std::string(url), "http", "ws");
    }
    return std::string(url);
}

void NativeWebSocketTransport::Open(const std::string& url, std::function<void(bool)> done) {
    currentUrl = ToWebSocketUrl(url);
    DestroySocket();
    _openDone = std::move(done);
    AsyncWebSocket& socket = GetGameObject().AddComponent<AsyncWebSocket>();
    socket.url = currentUrl;
    socket.source = this;
    socket.factory = _factory;
    socket.OpenReceived.Add(this, [this] {
        if (_openDone) {
            std::function<void(bool)> done = std::move(_openDone);
            _openDone = {};
            done(true);
        }
        OpenReceived.Invoke(this, MessageReceivedEventArgs{{}, this});
    });
    socket.MessageReceived.Add(this, [this](const std::vector<uint8_t>& bytes) { OnMessageReceived(bytes); });
    socket.CloseReceived.Add(this, [this](engine::WebSocketCloseCode) {
        if (_openDone) {
            std::function<void(bool)> done = std::move(_openDone);
            _openDone = {};
            done(false);
        }
    });
    client = &socket;
    if (!_factory) {
        GetEngine().GetLog().Error("OnError no web socket factory");
    }
}

bool NativeWebSocketTransport::IsSocketOpen() const { return client != nullptr && client->IsOpen(); }

bool NativeWebSocketTransport::Subscribe(const std::string& topic) {
    VQLogger::Log("Subscribe");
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
    return client != nullptr && client->SendMessage(message);
}

void NativeWebSocketTransport::OnMessageReceived(const std::vector<uint8_t>& bytes) {
    std::string error;
    const std::string text(bytes.begin(), bytes.end());
    std::optional<NetworkMessage> message = NetworkMessage::FromJson(text, &error);
    if (!message) {
        GetEngine().GetLog().Error("Exception the frame is not a bridge message: " + error);
        return;
    }
    if (!SendMessage(NetworkMessage{message->Topic, "ack", "", true})) {
        GetEngine().GetLog().Error("Exception the acknowledgement cannot be sent");
        return;
    }
    MessageReceived.Invoke(this, MessageReceivedEventArgs{std::move(*message), this});
}

void NativeWebSocketTransport::Close() {
    DestroySocket();
    opened = false;
}

void NativeWebSocketTransport::Dispose() {
    if (client != nullptr && client->client != nullptr) {
        client->client->Cancel();
    }
    DestroySocket();
}

void NativeWebSocketTransport::DestroySocket() {
    _openDone = {};
    if (client == nullptr) {
        return;
    }
    AsyncWebSocket* socket = client;
    client = nullptr;
    socket->source = nullptr;
    socket->OpenReceived.Remove(this);
    socket->MessageReceived.Remove(this);
    socket->CloseReceived.Remove(this);
    if (!socket->IsDestroyed()) {
        GetScene().DestroyImmediate(socket);
    }
}

void NativeWebSocketTransport::OnSocketDestroyed(AsyncWebSocket* socket) {
    if (client == socket) {
        client = nullptr;
    }
}

// Graceful, unlike Dispose: what was already sent still reaches the bridge.
void NativeWebSocketTransport::OnDestroy() { Close(); }

} // namespace VeyraSDK::Scripts::Wallet::Session
