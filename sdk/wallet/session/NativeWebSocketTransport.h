#pragma once
// The bridge transport of the wallet session: one web socket to the bridge, owned by this component. The socket
// hands what it hears (open, each message, an error, the close) to the frame loop itself, in arrival order, so
// the transport needs no pump of its own. Every received message is acknowledged ("ack" with its topic) before it
// is handed on. There is no reconnect: a lost bridge is repaired by replacing the whole client. Frame loop only.
// Destroying the transport closes its socket gracefully (what was already sent goes out first).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "sdk/wallet/session/NetworkMessage.h"
#include "sdk/wallet/session/WebSocketConnection.h"

namespace VeyraSDK::Scripts {
class SdkLogger;
}

namespace VeyraSDK::Scripts::Wallet::Session {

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

    // Replaces any socket by a new one to the bridge and connects it; done(true) once it reports open,
    // done(false) when it closes first (or cannot be made).
    void Open(const std::string& url, std::function<void(bool opened)> done = {});
    // Sends a "sub" for the topic, then records it (once) and counts the transport as opened.
    bool Subscribe(const std::string& topic);
    // One JSON text frame; false when the socket is not open.
    bool SendMessage(const NetworkMessage& message);
    // Closes the socket (what was sent goes out first) and lets it go.
    void Close();
    // Cancels the connection at once and lets the socket go.
    void Dispose();

    bool Opened() const { return opened; }
    bool IsSocketOpen() const { return client != nullptr && client->IsOpen(); }
    void AttachEventDelegator(EventDelegator* eventDelegator) { _eventDelegator = eventDelegator; }
    EventDelegator* GetEventDelegator() const { return _eventDelegator; }
    const std::string& CurrentUrl() const { return currentUrl; }
    const std::vector<std::string>& SubscribedTopics() const { return subscribedTopics; }
    // The socket Open made; none before, and after Close or Dispose.
    WebSocketConnection* Client() const { return client.get(); }

    // "https..." becomes "wss..." and "http..." becomes "ws..." (every occurrence, as the bridge
    // address is written); anything else is kept.
    static std::string ToWebSocketUrl(std::string_view url);

    // The receive path: reads the frame, acknowledges it, raises MessageReceived. A frame that is not a
    // bridge message, or whose acknowledgement cannot be sent, is dropped with an "Exception " log line.
    void OnMessageReceived(const std::vector<uint8_t>& bytes);

    void OnDestroy() override;

private:
    void OnSocketOpen();
    void OnSocketClose(engine::WebSocketCloseCode code);
    // Ends a pending open wait with the outcome.
    void EndOpenWait(bool opened);
    SdkLogger& Logger();

    bool opened = false;
    std::unique_ptr<WebSocketConnection> client;
    EventDelegator* _eventDelegator = nullptr;
    std::string currentUrl;
    std::vector<std::string> subscribedTopics;
    WebSocketFactory _factory;
    std::function<void(bool)> _openDone;
};

} // namespace VeyraSDK::Scripts::Wallet::Session
