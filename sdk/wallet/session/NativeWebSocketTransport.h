#pragma once
// The bridge transport of the wallet session: one web socket to the bridge, carried by an AsyncWebSocket
// component on this component's object. Every received message is acknowledged ("ack" with its topic) before
// it is handed on. There is no reconnect: a lost bridge is repaired by replacing the whole client. Frame loop
// only; received messages arrive from the socket component's frame tick.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "sdk/wallet/session/NetworkMessage.h"
#include "sdk/wallet/session/WebSocketConnection.h"

namespace VeyraSDK::Scripts::Wallet::Session {

class AsyncWebSocket;
class EventDelegator;
class NativeWebSocketTransport;

struct MessageReceivedEventArgs {
    NetworkMessage Message;
    NativeWebSocketTransport* Transport = nullptr;
};

class NativeWebSocketTransport : public engine::Component {
public:
    using Handler = engine::Event<NativeWebSocketTransport*, const MessageReceivedEventArgs&>;
    Handler MessageReceived;
    Handler OpenReceived;

    // How sockets are made; without one, Open fails.
    void SetSocketFactory(WebSocketFactory factory) { _factory = std::move(factory); }

    // Connects to the bridge; done(true) once the socket reports open, done(false) when it closes first.
    void Open(const std::string& url, std::function<void(bool opened)> done = {});
    // Sends a "sub" for the topic, then records it (once) and counts the transport as opened.
    bool Subscribe(const std::string& topic);
    // One JSON text frame; false when the socket is not open.
    bool SendMessage(const NetworkMessage& message);
    // Closes the socket (what was sent goes out first) and destroys the socket component.
    void Close();
    // Cancels the connection at once and destroys the socket component.
    void Dispose();

    bool Opened() const { return opened; }
    bool IsSocketOpen() const;
    void AttachEventDelegator(EventDelegator* eventDelegator) { _eventDelegator = eventDelegator; }
    EventDelegator* GetEventDelegator() const { return _eventDelegator; }
    const std::string& CurrentUrl() const { return currentUrl; }
    const std::vector<std::string>& SubscribedTopics() const { return subscribedTopics; }
    AsyncWebSocket* Client() const { return client; }

    // "https..." becomes "wss..." and "http..." becomes "ws..." (every occurrence, as the bridge
    // address is written); anything else is kept.
    static std::string ToWebSocketUrl(std::string_view url);

    // The receive path: reads the frame, acknowledges it, raises MessageReceived. A frame that is not a
    // bridge message, or whose acknowledgement cannot be sent, is dropped with an "Exception " log line.
    void OnMessageReceived(const std::vector<uint8_t>& bytes);
    void OnSocketDestroyed(AsyncWebSocket* socket);

    void OnDestroy() override;

private:
    void DestroySocket();

    bool opened = false;
    AsyncWebSocket* client = nullptr;
    EventDelegator* _eventDelegator = nullptr;
    std::string currentUrl;
    std::vector<std::string> subscribedTopics;
    WebSocketFactory _factory;
    std::function<void(bool)> _openDone;
};

} // namespace VeyraSDK::Scripts::Wallet::Session
