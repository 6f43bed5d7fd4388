#pragma once
// The socket component under the bridge transport: created at run time on the transport's object, it makes
// its web socket before its first frame tick and, on every frame tick, drains what the socket received, so
// messages reach the transport on the frame loop in arrival order. Destroying it closes the socket.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "sdk/wallet/session/NetworkMessage.h"
#include "sdk/wallet/session/WebSocketConnection.h"

namespace VeyraSDK::Scripts::Wallet::Session {

class NativeWebSocketTransport;

class AsyncWebSocket : public engine::Component {
public:
    std::string url;
    NativeWebSocketTransport* source = nullptr;
    std::unique_ptr<WebSocketConnection> client;
    WebSocketFactory factory; // set by the transport before the first frame tick

    engine::Event<const std::vector<uint8_t>&> MessageReceived;
    engine::Event<> OpenReceived;
    // Not in the socket's own contract: lets the transport end a pending open when the socket never opens.
    engine::Event<engine::WebSocketCloseCode> CloseReceived;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Serialises the message and sends it as one text frame; false when the socket is not open.
    bool SendMessage(const NetworkMessage& message);
    bool IsOpen() const { return client != nullptr && client->IsOpen(); }
};

} // namespace VeyraSDK::Scripts::Wallet::Session
