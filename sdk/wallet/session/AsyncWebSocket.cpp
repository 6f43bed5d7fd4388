#include "sdk/wallet/session/AsyncWebSocket.h"

#include "engine/core/Engine.h"
#include "sdk/core/VQLogger.h"
#include "sdk/wallet/session/NativeWebSocketTransport.h"

namespace VeyraSDK::Scripts::Wallet::Session {

void AsyncWebSocket::Start() {
    url = NativeWebSocketTransport::ToWebSocketUrl(url);
    if (client != nullptr || !factory) {
        return;
    }
    engine::WebSocketClient::Callbacks callbacks;
    callbacks.onOpen = [this] { OpenReceived.Invoke(); };
    callbacks.onMessage = [this](std::vector<uint8_t> bytes) { MessageReceived.Invoke(bytes); };
    callbacks.onClose = [this](engine::WebSocketCloseCode code) {
        VQLogger::Log(std::string("OnClose ") + engine::WebSocketCloseCodeName(code));
        CloseReceived.Invoke(code);
    };
    engine::Log* log = &GetEngine().GetLog();
    callbacks.onError = [log](const std::string& error) { log->Error("OnError " + error); };
    client = factory(url, std::move(callbacks));
    client->Connect();
}

void AsyncWebSocket::Update() {
    // Open, close and error reports come through the same queue, so they too are handed out here.
    if (client != nullptr) {
        client->DispatchMessageQueue();
    }
}

void AsyncWebSocket::OnDestroy() {
    if (source != nullptr) {
        source->OnSocketDestroyed(this);
    }
    // The socket closes itself: what was already sent goes out first.
    client.reset();
}

bool AsyncWebSocket::SendMessage(const NetworkMessage& message) {
    return client != nullptr && client->SendText(message.ToJson());
}

} // namespace VeyraSDK::Scripts::Wallet::Session
