#pragma once
// The web socket as the wallet-session transports see it. The real one is the engine's Boost.Beast client,
// which hands its callbacks to the frame loop through the engine's main-thread queue in arrival order, with its
// back-pressure bound (256 messages or 4 MiB waiting); tests hand in their own through a factory. Destroying a
// connection closes it, and no callback runs after.
#include <functional>
#include <memory>
#include <string>

#include "engine/services/WebSocketClient.h"

namespace VeyraSDK::Scripts::Wallet::Session {

class WebSocketConnection {
public:
    virtual ~WebSocketConnection() = default;
    virtual void Connect() = 0;
    // False when the socket is not open.
    virtual bool SendText(std::string text) = 0;
    virtual void Close() = 0;
    virtual void Cancel() = 0;
    virtual bool IsOpen() const = 0;
};

using WebSocketFactory = std::function<std::unique_ptr<WebSocketConnection>(
    const std::string& url, engine::WebSocketClient::Callbacks callbacks)>;

// Sockets on the engine's client, with wss verified against the system store plus caFile; their events reach
// the frame loop through the engine's queue.
WebSocketFactory MakeEngineWebSocketFactory(engine::MainThreadQueue& queue, std::string caFile,
                                            engine::ServiceLog log = {});

} // namespace VeyraSDK::Scripts::Wallet::Session
