#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/MainThreadQueue.h"
#include "engine/services/ServiceLog.h"

namespace engine {

// Close codes of RFC 6455 (section 7.4.1), plus the ones a peer may send that we do not know.
enum class WebSocketCloseCode : uint16_t {
    NotSet = 0,
    Normal = 1000,
    Away = 1001,
    ProtocolError = 1002,
    UnsupportedData = 1003,
    Undefined = 1004,
    NoStatus = 1005,
    Abnormal = 1006,
    InvalidData = 1007,
    PolicyViolation = 1008,
    TooBig = 1009,
    MandatoryExtension = 1010,
    ServerError = 1011,
    TlsHandshakeFailure = 1015,
};

// "Normal", "Abnormal", ...; "Unknown" for a code outside the list.
const char* WebSocketCloseCodeName(WebSocketCloseCode code);

// A web socket client on Boost.Beast: ws and wss (TLS verified against the system store plus an
// optional CA file, host name checked). Connecting, reading and writing run on one reader thread of
// the client's own; what happens there (open, each received message, an error, the close) is posted
// to the engine's main-thread queue, so the callbacks run on the frame loop, in arrival order.
//
// Received messages waiting for the frame loop are bounded in count and bytes: when the next message
// could pass the bound the reader stops reading (the peer is held back by TCP) until the frame loop
// has taken enough, so memory never grows with what a peer sends.
//
// Send, Close and Cancel may be called from the frame loop at any time. The destructor closes an open
// socket (frames already sent go out first; half a second at most), then cancels and joins the reader
// thread, so no callback runs after it.
class WebSocketClient {
public:
    enum class State { Idle, Connecting, Open, Closing, Closed };

    struct Options {
        std::string caFile;                // extra CA certificates (PEM) for wss
        size_t maxMessageBytes = 1u << 20; // a longer message closes the socket with TooBig
        // Messages received and not yet handed to the frame loop. The bytes bound is at least one message.
        size_t maxQueuedMessages = 256;
        size_t maxQueuedBytes = 4u << 20;
        double handshakeTimeoutSeconds = 10.0; // resolve + connect + TLS + upgrade
        ServiceLog log;
    };

    struct Callbacks {
        std::function<void()> onOpen;
        std::function<void(std::vector<uint8_t>)> onMessage;
        std::function<void(const std::string&)> onError;
        std::function<void(WebSocketCloseCode)> onClose;
    };

    WebSocketClient(std::string url, Options options, Callbacks callbacks, MainThreadQueue& queue);
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    // Starts connecting (once). An address that is not ws:// or wss:// fails with an error and a close.
    void Connect();
    // Queues one text frame. False when the socket is not open.
    bool SendText(std::string text);
    // Starts the closing handshake with the code; the close callback follows.
    void Close(WebSocketCloseCode code = WebSocketCloseCode::Normal);
    // Drops the connection at once, without a closing handshake; the close callback follows (Abnormal).
    void Cancel();

    State GetState() const;
    const std::string& Url() const { return _url; }

    // Received messages not yet handed to the frame loop, now and at most so far.
    struct QueueFigures {
        size_t messages = 0;
        size_t bytes = 0;
        size_t peakMessages = 0;
        size_t peakBytes = 0;
    };
    QueueFigures Queued() const;

    struct ParsedUrl {
        bool secure = false;
        std::string host; // without brackets
        std::string port;
        std::string target; // path and query, at least "/"
    };
    // False, with the reason, for anything but a ws:// or wss:// address with a host.
    static bool ParseUrl(std::string_view url, ParsedUrl* out, std::string* error);

private:
    struct Pending {
        enum class Kind { Open, Message, Error, Close } kind;
        std::vector<uint8_t> data;
        std::string error;
        WebSocketCloseCode code = WebSocketCloseCode::NotSet;
    };
    class Session;
    template <class Stream> class SessionOf;

    void Push(Pending pending);
    // Reader thread: queues a received message; false when the reader must wait for the frame loop.
    bool PushMessage(std::vector<uint8_t> data);
    bool HasRoomLocked() const;
    // Frame loop: hands one queued event to its callback.
    void Deliver(Pending pending);
    void SetState(State state);

    std::string _url;
    Options _options;
    Callbacks _callbacks;
    static constexpr int CLOSE_GRACE_MS = 500;

    MainThreadQueue& _queue;
    mutable std::mutex _lock; // guards _state and the queue figures
    std::condition_variable _stateChanged;
    State _state = State::Idle;
    QueueFigures _queued;
    bool _readerWaiting = false;
    std::shared_ptr<Session> _session;
    std::thread _reader;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace engine
