#pragma once
// A web socket the test drives: what the transport sends is recorded; what the test delivers is queued
// and handed out by the socket component's frame tick, as the real socket does.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sdk/wallet/session/WebSocketConnection.h"

namespace wallet_test {

struct FakeSocketState {
    std::string url;
    std::vector<std::string> sent;
    bool connected = false;
    bool open = false;
    bool cancelled = false;
    int refuseSends = 0; // sends that fail although the socket is open
    bool closed = false;
    std::deque<std::function<void()>> queue;
    engine::WebSocketClient::Callbacks callbacks;

    void Open() {
        queue.push_back([this] {
            open = true;
            if (callbacks.onOpen) callbacks.onOpen();
        });
    }
    void Deliver(const std::string& text) {
        queue.push_back([this, text] {
            if (callbacks.onMessage) callbacks.onMessage(std::vector<uint8_t>(text.begin(), text.end()));
        });
    }
    void Drop() {
        queue.push_back([this] {
            open = false;
            if (callbacks.onClose) callbacks.onClose(engine::WebSocketCloseCode::Abnormal);
        });
    }
};

class FakeWebSocket : public VeyraSDK::Scripts::Wallet::Session::WebSocketConnection {
public:
    explicit FakeWebSocket(std::shared_ptr<FakeSocketState> state) : _state(std::move(state)) {}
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
    void DispatchMessageQueue() override {
        std::deque<std::function<void()>> taken;
        taken.swap(_state->queue);
        for (auto& f : taken)
            f();
    }

private:
    std::shared_ptr<FakeSocketState> _state;
};

// Every socket the factory made, newest last.
inline VeyraSDK::Scripts::Wallet::Session::WebSocketFactory FakeFactory(
    std::vector<std::shared_ptr<FakeSocketState>>* made) {
    return [made](const std::string& url, engine::WebSocketClient::Callbacks callbacks) {
        auto state = std::make_shared<FakeSocketState>();
        state->url = url;
        state->callbacks = std::move(callbacks);
        made->push_back(state);
        return std::unique_ptr<VeyraSDK::Scripts::Wallet::Session::WebSocketConnection>(new FakeWebSocket(state));
    };
}

} // namespace wallet_test
