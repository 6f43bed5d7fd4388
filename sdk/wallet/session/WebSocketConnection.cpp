/*
 * Adapts the engine's web socket client to the WebSocketConnection interface by forwarding each
 * call. The factory holds the settings its sockets share, so a transport supplies only the URL and
 * its callbacks.
 */
#include "sdk/wallet/session/WebSocketConnection.h"

namespace VeyraSDK::Scripts::Wallet::Session {

namespace {

class EngineWebSocket : public WebSocketConnection {
public:
    EngineWebSocket(const std::string& url, engine::WebSocketClient::Options options,
                    engine::WebSocketClient::Callbacks callbacks, engine::MainThreadQueue& queue)
        : _client(url, std::move(options), std::move(callbacks), queue) {}

    void Connect() override { _client.Connect(); }
    bool SendText(std::string text) override { return _client.SendText(std::move(text)); }
    void Close() override { _client.Close(); }
    void Cancel() override { _client.Cancel(); }
    // Any client state other than Open reads as not open.
    bool IsOpen() const override { return _client.GetState() == engine::WebSocketClient::State::Open; }

private:
    engine::WebSocketClient _client;
};

} // namespace

WebSocketFactory MakeEngineWebSocketFactory(engine::MainThreadQueue& queue, std::string caFile,
                                            engine::ServiceLog log) {
    // The queue is captured by reference and must still exist whenever the factory is called;
    // caFile and log are owned by the factory.
    return [&queue, caFile = std::move(caFile), log = std::move(log)](const std::string& url,
                                                                      engine::WebSocketClient::Callbacks callbacks) {
        // Options are filled afresh by copying, so the factory can make more than one socket with
        // the same settings.
        engine::WebSocketClient::Options options;
        options.caFile = caFile;
        options.log = log;
        return std::unique_ptr<WebSocketConnection>(
            new EngineWebSocket(url, std::move(options), std::move(callbacks), queue));
    };
}

} // namespace VeyraSDK::Scripts::Wallet::Session
