#pragma once
// A web socket the test drives: what the transport sends is recorded; what the test delivers (open, a message,
// a drop) is posted to the frame-loop queue the factory was given, as the engine's socket posts what it hears,
// and runs when that queue is drained. Nothing reaches a socket once it is destroyed.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/MainThreadQueue.h"
#include "sdk/wallet/session/WebSocketConnection.h"

namespace wallet_test {

struct FakeSocketState : std::enable_shared_from_this<FakeSocketState> {
    std::string url;
    std::vector<std::string> sent;
    bool connected = false;
    bool open = false;
    bool cancelled = false;
    int refuseSends = 0; // sends that fail although the socket is open
    bool closed = false;
    bool destroyed = false; // its owner let it go (which closes a real socket)
    engine::MainThreadQueue* queue = nullptr;
    engine::WebSocketClient::Callbacks callbacks;

    void Open() {
        Post([this] {
            open = true;
            if (callbacks.onOpen) callbacks.onOpen();
        });
    }
    void Deliver(const std::string& text) {
        Post([this, text] {
            if (callbacks.onMessage) callbacks.onMessage(std::vector<uint8_t>(text.begin(), text.end()));
        });
    }
    void Drop() {
        Post([this] {
            open = false;
            if (callbacks.onClose) callbacks.onClose(engine::WebSocketCloseCode::Abnormal);
        });
    }

private:
    void Post(std::function<void()> work) {
        queue->Post([state = weak_from_this(), work = std::move(work)] {
            const std::shared_ptr<FakeSocketState> alive = state.lock();
            if (alive && !alive->destroyed) work();
        });
    }
};

class FakeWebSocket : public VeyraSDK::Scripts::Wallet::Session::WebSocketConnection {
public:
    explicit FakeWebSocket(std::shared_ptr<FakeSocketState> state) : _state(std::move(state)) {}
    ~FakeWebSocket() override { _state->destroyed = true; }
    void Connect() override { _state->connected = true; }
    bool SendText(std::string text) override {
        if (!_state->open) return false;
        if (_state->refuseSends > 0) {
            --_state->refuseSends;
            return false;
        }
        _state->sent.push_back(std::move(text));
        return true;
    }
    void Close() override { _state->closed = true; }
    void Cancel() override { _state->cancelled = true; }
    bool IsOpen() const override { return _state->open; }

private:
    std::shared_ptr<FakeSocketState> _state;
};

// Every socket the factory made, newest last; what they hear is posted to the queue (the engine's, in a test
// with an engine), which must outlive them.
inline VeyraSDK::Scripts::Wallet::Session::WebSocketFactory FakeFactory(
    std::vector<std::shared_ptr<FakeSocketState>>* made, engine::MainThreadQueue& queue) {
    return [made, &queue](const std::string& url, engine::WebSocketClient::Callbacks callbacks) {
        auto state = std::make_shared<FakeSocketState>();
        state->url = url;
        state->queue = &queue;
        state->callbacks = std::move(callbacks);
        made->push_back(state);
        return std::unique_ptr<VeyraSDK::Scripts::Wallet::Session::WebSocketConnection>(new FakeWebSocket(state));
    };
}

} // namespace wallet_test
