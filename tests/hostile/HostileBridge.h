#pragma once

// A wallet-session bridge on loopback that plays a forging wallet: it records what the dapp sends, waits for the
// test to hand it the wallet's forged answer, sends it, and records what comes back until the dapp hangs up.

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hostile {

class HostileBridge {
public:
    HostileBridge() : _acceptor(_io, Endpoint(0)) {
        _port = _acceptor.local_endpoint().port();
        _thread = std::thread([this] { Serve(); });
    }
    ~HostileBridge() {
        Answer(""); // a bridge still waiting gives up
        {
            // One still waiting for the dapp is woken by a connection that closes at once.
            boost::asio::io_context io;
            boost::asio::ip::tcp::socket poke(io);
            boost::beast::error_code ec;
            poke.connect(Endpoint(_port), ec);
        }
        _thread.join();
    }
    HostileBridge(const HostileBridge&) = delete;
    HostileBridge& operator=(const HostileBridge&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port); }
    // The frames the dapp sent so far.
    std::vector<std::string> Received() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _received;
    }
    // The frame to send once the dapp has subscribed and published its request (empty: send nothing).
    void Answer(std::string frame) {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_answer) _answer = std::move(frame);
        _answered.notify_all();
    }

private:
    static boost::asio::ip::tcp::endpoint Endpoint(unsigned short port) {
        return {boost::asio::ip::make_address("127.0.0.1"), port};
    }
    void Record(const boost::beast::flat_buffer& buffer) {
        std::lock_guard<std::mutex> lock(_mutex);
        _received.push_back(boost::beast::buffers_to_string(buffer.data()));
    }
    void Serve() {
        namespace websocket = boost::beast::websocket;
        try {
            boost::asio::ip::tcp::socket socket(_io);
            _acceptor.accept(socket);
            websocket::stream<boost::asio::ip::tcp::socket> ws(std::move(socket));
            ws.accept();
            for (int i = 0; i < 2; ++i) { // the subscription and the session request
                boost::beast::flat_buffer buffer;
                ws.read(buffer);
                Record(buffer);
            }
            std::string answer;
            {
                std::unique_lock<std::mutex> lock(_mutex);
                _answered.wait(lock, [this] { return _answer.has_value(); });
                answer = *_answer;
            }
            if (answer.empty()) return;
            ws.text(true);
            ws.write(boost::asio::buffer(answer));
            for (;;) { // until the dapp hangs up
                boost::beast::flat_buffer buffer;
                ws.read(buffer);
                Record(buffer);
            }
        } catch (const std::exception&) {
            // The dapp hung up, or the test ended first.
        }
    }

    boost::asio::io_context _io;
    boost::asio::ip::tcp::acceptor _acceptor;
    unsigned short _port = 0;
    mutable std::mutex _mutex;
    std::condition_variable _answered;
    std::vector<std::string> _received;
    std::optional<std::string> _answer;
    std::thread _thread;
};

} // namespace hostile
