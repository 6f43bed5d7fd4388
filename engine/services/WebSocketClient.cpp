/*
 * Runs one web socket connection on a reader thread and reports what happens there through the
 * main-thread queue. Connect() checks the address, picks a plain or TLS session and starts the
 * thread, which then goes through resolve, connect, TLS handshake if needed, upgrade and a chain
 * of reads. Calls from the frame loop reach the session as handlers posted to its io context, so
 * its members need no lock. The state and the queue figures are used by both threads and sit under
 * one mutex. Each received message is counted before it is posted and uncounted on delivery, and
 * that count decides whether the reader goes on or pauses. However a session ends, Finish() is
 * what reports it.
 */
#include "engine/services/WebSocketClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <chrono>
#include <deque>
#include <type_traits>

namespace engine {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

// The switch has no default, so a value outside the list leaves it and reaches the last return.
// Such values do occur: a code received from the peer is cast to the enum unchecked, for example
// 4000.
const char* WebSocketCloseCodeName(WebSocketCloseCode code) {
    switch (code) {
    case WebSocketCloseCode::NotSet:
        return "NotSet";
    case WebSocketCloseCode::Normal:
        return "Normal";
    case WebSocketCloseCode::Away:
        return "Away";
    case WebSocketCloseCode::ProtocolError:
        return "ProtocolError";
    case WebSocketCloseCode::UnsupportedData:
        return "UnsupportedData";
    case WebSocketCloseCode::Undefined:
        return "Undefined";
    case WebSocketCloseCode::NoStatus:
        return "NoStatus";
    case WebSocketCloseCode::Abnormal:
        return "Abnormal";
    case WebSocketCloseCode::InvalidData:
        return "InvalidData";
    case WebSocketCloseCode::PolicyViolation:
        return "PolicyViolation";
    case WebSocketCloseCode::TooBig:
        return "TooBig";
    case WebSocketCloseCode::MandatoryExtension:
        return "MandatoryExtension";
    case WebSocketCloseCode::ServerError:
        return "ServerError";
    case WebSocketCloseCode::TlsHandshakeFailure:
        return "TlsHandshakeFailure";
    }
    return "Unknown";
}

namespace {

// Changes ASCII letters only and ignores the locale, so the result is the same on every machine.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// The limit of five digits keeps the value at 99999 or less, so a caller can pass the text to
// std::stoi without an overflow exception.
bool AllDigits(std::string_view text) {
    if (text.empty() || text.size() > 5) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

} // namespace

// Cuts the address from left to right: scheme, fragment, authority, then host and port. The out
// value is written only on success, so a refused address leaves it as it was. The error pointer
// may be null, the out pointer may not.
bool WebSocketClient::ParseUrl(std::string_view url, ParsedUrl* out, std::string* error) {
    auto refuse = [&](const char* why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    for (const char c : url) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
        // refused as control characters.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) {
            return refuse("web socket address has a blank or control character");
        }
    }
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) {
        return refuse("web socket address has no scheme");
    }
    // Schemes are compared without regard to case, so WSS is accepted as wss.
    const std::string scheme = Lower(url.substr(0, schemeEnd));
    if (scheme != "ws" && scheme != "wss") {
        return refuse("web socket address must be ws:// or wss://");
    }
    ParsedUrl parsed;
    parsed.secure = scheme == "wss";
    std::string_view rest = url.substr(schemeEnd + 3);
    // The fragment goes first, so that a slash or question mark behind the # cannot be taken for
    // the end of the authority.
    const size_t fragment = rest.find('#');
    if (fragment != std::string_view::npos) {
        rest = rest.substr(0, fragment);
    }
    // The authority ends at the first slash or question mark. From h:8443?x=1 it takes h:8443 and
    // leaves ?x=1 as the target.
    const size_t authorityEnd = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view target = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    if (authority.find('@') != std::string_view::npos) {
        return refuse("web socket address must not carry credentials");
    }
    std::string_view port;
    // An IPv6 host has colons of its own, so it must stand in brackets and the port is looked for
    // behind them. [::1]:9000 gives the host ::1 and the port 9000.
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return refuse("web socket address has a broken IPv6 host");
        }
        parsed.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                return refuse("web socket address has a broken IPv6 host");
            }
            port = after.substr(1);
        }
    } else {
        // Without a colon the position is npos, and substr then takes the whole authority as the
        // host.
        const size_t colon = authority.rfind(':');
        parsed.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            port = authority.substr(colon + 1);
        }
    }
    if (parsed.host.empty()) {
        return refuse("web socket address has no host");
    }
    // A missing port and a bare colon at the end both come here and get the default of the scheme.
    if (port.empty()) {
        // AllDigits() has to be tested first, because std::stoi throws on text that is not a
        // number. 65535 passes; 0 and 65536 are refused.
        parsed.port = parsed.secure ? "443" : "80";
    } else if (AllDigits(port) && std::stoi(std::string(port)) > 0 && std::stoi(std::string(port)) < 65536) {
        parsed.port = std::string(port);
    } else {
        return refuse("web socket address has a bad port");
    }
    parsed.target = target.empty() ? std::string("/") : std::string(target);
    // An address with a query but no path still needs a path in the upgrade request, so ?x=1
    // becomes /?x=1.
    if (parsed.target.front() == '?') {
        parsed.target.insert(parsed.target.begin(), '/');
    }
    *out = std::move(parsed);
    return true;
}

// One connection. Every member is touched only on the reader thread, inside the io context; the
// frame loop reaches it by posting.
class WebSocketClient::Session : public std::enable_shared_from_this<Session> {
public:
    virtual ~Session() = default;
    // These calls are virtual so that the client can hold one session pointer whichever stream
    // type is behind it.
    virtual void Start() = 0;
    virtual void Send(std::string text) = 0;
    virtual void Close(WebSocketCloseCode code) = 0;
    virtual void Cancel() = 0;
    virtual void Resume() = 0;
    // The body of the reader thread. It returns once Finish() has released the work guard and the
    // remaining handlers have run.
    void Run() { _io.run(); }
    asio::io_context& Io() { return _io; }

protected:
    // The hint of 1 tells Asio that a single thread runs this context.
    asio::io_context _io{1};
    // Keeps the reader thread running while no operation is in flight (a reader held back by a full queue);
    // released when the session ends.
    asio::executor_work_guard<asio::io_context::executor_type> _work = asio::make_work_guard(_io);
};

// The same connection logic for both stream types; the TLS steps are chosen at compile time. Each
// asynchronous handler holds a shared pointer to the session, so the session outlives the
// operations it has started.
template <class Stream> class WebSocketClient::SessionOf : public WebSocketClient::Session {
    static constexpr bool SECURE = !std::is_same_v<Stream, websocket::stream<beast::tcp_stream>>;

public:
    SessionOf(WebSocketClient& owner, ParsedUrl url) : _owner(owner), _url(std::move(url)), _resolver(_io) {}

    void Start() override {
        if constexpr (SECURE) {
            // The context is set up before the stream is made from it, since a TLS stream takes
            // over the verify mode when it is created.
            _tls.set_verify_mode(asio::ssl::verify_peer);
            beast::error_code ec;
            _tls.set_default_verify_paths(ec);
            if (!_owner._options.caFile.empty()) {
                _tls.load_verify_file(_owner._options.caFile, ec);
                if (ec) {
                    Fail("cannot read the CA file: " + ec.message(), WebSocketCloseCode::TlsHandshakeFailure);
                    return;
                }
            }
            _ws = std::make_unique<Stream>(_io, _tls);
        } else {
            _ws = std::make_unique<Stream>(_io);
        }
        // The resolve does not set _busy. A Cancel() during it therefore finishes the session
        // itself, and OnResolve() later finds _done set and returns.
        _resolver.async_resolve(_url.host, _url.port,
                                [self = Self()](beast::error_code ec, tcp::resolver::results_type results) {
                                    self->OnResolve(ec, results);
                                });
    }

    void Send(std::string text) override {
        // SendText() looked at the state on the frame loop, but the session may have begun to
        // close before this handler runs. Such a text is dropped.
        if (_done || !_open || _closing) {
            return;
        }
        _writes.push_back(std::move(text));
        // A size of one means that no write was under way, so this call starts one. Otherwise the
        // handler of the running write takes up the new text, as a web socket stream allows one
        // write at a time.
        if (_writes.size() == 1) {
            WriteNext();
        }
    }

    void Close(WebSocketCloseCode code) override {
        if (_done || _closing) {
            return;
        }
        // Before the upgrade is complete there is no web socket to close with a handshake, so the
        // connection is dropped instead.
        if (!_open) {
            Cancel();
            return;
        }
        // From here Send() takes no more text and Resume() starts no more reads. When writes are
        // pending, the last of them calls SendClose().
        _closing = true;
        _sentCode = code;
        // Frames already handed over go out first.
        if (!_writes.empty()) {
            return;
        }
        SendClose();
    }

    void SendClose() {
        _ws->async_close(websocket::close_reason(static_cast<uint16_t>(_sentCode)),
                         [self = Self()](beast::error_code ec) {
                             // With a read under way, that read sees the close; a reader held back by a
                             // full queue is not reading, so the handshake's end is the end.
                             if (ec || !self->_reading) {
                                 // The peer's close code wins if there is one. After a failed
                                 // handshake, or when the peer gave no code, the code passed to
                                 // Close() is reported.
                                 const uint16_t code = ec ? 0 : self->_ws->reason().code;
                                 self->Finish(code == 0 ? self->_sentCode : static_cast<WebSocketCloseCode>(code), {});
                             }
                         });
    }

    // The frame loop made room in the queue again.
    void Resume() override {
        // A stream allows one read at a time, so a read already under way must not be joined by a
        // second.
        if (_done || _closing || _reading) {
            return; // a closing handshake does its own reading
        }
        ReadNext();
    }

    void Cancel() override {
        if (_done) {
            return;
        }
        // Set before the socket is closed, so that the aborted operations are seen as a wanted end
        // and not reported as errors.
        _cancelled = true;
        beast::error_code ec;
        _resolver.cancel();
        if (_ws) {
            beast::get_lowest_layer(*_ws).socket().close(ec);
        }
        // Whatever was in flight completes with operation_aborted and ends in Finish; a session
        // that had nothing in flight ends here.
        if (!_busy) {
            Finish(WebSocketCloseCode::Abnormal, {});
        }
    }

private:
    // Works only while a shared_ptr owns the session, so it must not be called from the
    // constructor.
    std::shared_ptr<SessionOf> Self() { return std::static_pointer_cast<SessionOf>(shared_from_this()); }
    double Timeout() const { return _owner._options.handshakeTimeoutSeconds; }
    // Goes through a duration in double so that fractions of a second are kept: 2.5 gives two and
    // a half seconds.
    auto TimeoutDuration() const {
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(Timeout()));
    }

    void OnResolve(beast::error_code ec, const tcp::resolver::results_type& results) {
        if (_done) {
            return;
        }
        if (ec) {
            Fail("cannot resolve " + _url.host + ": " + ec.message(), WebSocketCloseCode::Abnormal);
            return;
        }
        auto& tcpStream = beast::get_lowest_layer(*_ws);
        // One deadline covers both the connect and the TLS handshake, as it is not set anew in
        // between. Upgrade() removes it.
        tcpStream.expires_after(TimeoutDuration());
        _busy = true;
        tcpStream.async_connect(results, [self = Self()](beast::error_code ec, const tcp::endpoint&) {
            self->_busy = false;
            self->OnConnect(ec);
        });
    }

    void OnConnect(beast::error_code ec) {
        // The session may have finished while this handler was waiting to run; nothing more may be
        // started then.
        if (_done) {
            return;
        }
        if (ec) {
            Fail("cannot connect to " + _url.host + ":" + _url.port + ": " + ec.message(),
                 WebSocketCloseCode::Abnormal);
            return;
        }
        if constexpr (SECURE) {
            auto& tls = _ws->next_layer();
            // The parse serves as a test: an error means that the host is a name, not an address.
            beast::error_code parseEc;
            asio::ip::make_address(_url.host, parseEc);
            // SNI carries names only, never addresses.
            if (parseEc && !SSL_set_tlsext_host_name(tls.native_handle(), _url.host.c_str())) {
                Fail("cannot set the TLS server name", WebSocketCloseCode::TlsHandshakeFailure);
                return;
            }
            // Verifying the chain alone would accept a valid certificate of another host; this
            // callback also matches the certificate against the host asked for.
            tls.set_verify_callback(asio::ssl::host_name_verification(_url.host));
            _busy = true;
            tls.async_handshake(asio::ssl::stream_base::client, [self = Self()](beast::error_code ec) {
                self->_busy = false;
                if (self->_done) {
                    return;
                }
                if (ec) {
                    self->Fail("TLS handshake failed: " + ec.message(), WebSocketCloseCode::TlsHandshakeFailure);
                    return;
                }
                self->Upgrade();
            });
        } else {
            Upgrade();
        }
    }

    void Upgrade() {
        // The web socket layer has its own timer, and Beast wants the one of the TCP stream off
        // while that runs. Left on, the connect deadline would also cut off an open connection.
        beast::get_lowest_layer(*_ws).expires_never();
        websocket::stream_base::timeout timeouts = websocket::stream_base::timeout::suggested(beast::role_type::client);
        // The upgrade gets the full time again, whatever connect and TLS have used. Beast applies
        // the same limit to the closing handshake.
        timeouts.handshake_timeout = TimeoutDuration();
        _ws->set_option(timeouts);
        _ws->read_message_max(_owner._options.maxMessageBytes);
        // The Host header names the port only when it is not the scheme's default, and an IPv6
        // host needs back the brackets that ParseUrl() removed. ::1 with port 9000 becomes
        // [::1]:9000.
        const bool defaultPort = _url.port == (SECURE ? "443" : "80");
        const bool v6 = _url.host.find(':') != std::string::npos;
        std::string hostHeader = v6 ? "[" + _url.host + "]" : _url.host;
        if (!defaultPort) {
            hostHeader += ":" + _url.port;
        }
        _busy = true;
        _ws->async_handshake(hostHeader, _url.target, [self = Self()](beast::error_code ec) {
            self->_busy = false;
            if (self->_done) {
                return;
            }
            if (ec) {
                self->Fail("web socket upgrade failed: " + ec.message(), WebSocketCloseCode::Abnormal);
                return;
            }
            // The upgrade can have succeeded just before Cancel() closed the socket, with its
            // handler still queued. Without this test a cancelled client would report an open.
            if (self->_cancelled) {
                self->Finish(WebSocketCloseCode::Abnormal, {});
                return;
            }
            self->_open = true;
            // The state changes before the event is posted, so that onOpen can already call
            // SendText().
            self->_owner.SetState(State::Open);
            self->_owner.Push(Pending{Pending::Kind::Open, {}, {}, {}});
            self->ReadNext();
        });
    }

    // Reads one whole message. OnRead() calls this again as long as the queue has room; after a
    // pause Resume() does.
    void ReadNext() {
        _busy = true;
        _reading = true;
        _ws->async_read(_buffer, [self = Self()](beast::error_code ec, size_t) {
            self->_busy = false;
            self->_reading = false;
            self->OnRead(ec);
        });
    }

    void OnRead(beast::error_code ec) {
        if (_done) {
            return;
        }
        if (ec) {
            // The closing handshake is complete. A close frame without a code gives 0, which is
            // reported as NoStatus, or as our own code if this side began the close.
            if (ec == websocket::error::closed) {
                const uint16_t code = _ws->reason().code;
                Finish(code == 0 ? (_closing ? _sentCode : WebSocketCloseCode::NoStatus)
                                 : static_cast<WebSocketCloseCode>(code),
                       {});
            } else if (_cancelled || (_closing && ec == asio::error::operation_aborted)) {
                Finish(_closing ? _sentCode : WebSocketCloseCode::Abnormal, {});
            } else if (ec == websocket::error::message_too_big) {
                Finish(WebSocketCloseCode::TooBig,
                       "received message over " + std::to_string(_owner._options.maxMessageBytes) + " bytes");
            } else {
                Finish(WebSocketCloseCode::Abnormal, "connection lost: " + ec.message());
            }
            return;
        }
        // A flat buffer keeps the message in one piece, so a single pointer and size cover it.
        const auto data = _buffer.cdata();
        const auto* bytes = static_cast<const uint8_t*>(data.data());
        const bool room = _owner.PushMessage(std::vector<uint8_t>(bytes, bytes + data.size()));
        // The next read appends to the buffer, so the delivered message has to be taken out first.
        _buffer.consume(_buffer.size());
        if (room) {
            ReadNext();
        } else {
            _buffer.shrink_to_fit(); // a big message's room is not kept while the reader waits
        }
    }

    void WriteNext() {
        _ws->text(true);
        // The write uses the string in place. Texts added meanwhile do not move it, because
        // push_back on a deque leaves references to its elements valid.
        _ws->async_write(asio::buffer(_writes.front()), [self = Self()](beast::error_code ec, size_t) {
            if (ec) {
                // The read side sees the same failure and reports the close.
                self->_writes.clear();
                return;
            }
            self->_writes.pop_front();
            if (self->_done) {
                return;
            }
            if (!self->_writes.empty()) {
                self->WriteNext();
            } else if (self->_closing) {
                self->SendClose();
            }
        });
    }

    // For failures before the socket is open. After a Cancel() the failure is just its
    // consequence, so the error text is dropped.
    void Fail(const std::string& error, WebSocketCloseCode code) {
        if (_cancelled) {
            Finish(WebSocketCloseCode::Abnormal, {});
            return;
        }
        Finish(code, error);
    }

    // Reports the end once.
    void Finish(WebSocketCloseCode code, const std::string& error) {
        if (_done) {
            return;
        }
        // Set first, so that handlers aborted by the steps below find the session finished.
        _done = true;
        _open = false;
        _writes.clear();
        // Without this the reader thread would stay in Run() and the join in the destructor would
        // not return.
        _work.reset();
        beast::error_code ignored;
        if (_ws) {
            beast::get_lowest_layer(*_ws).socket().close(ignored);
        }
        // An error is posted ahead of the close, so onError runs before onClose. An empty text
        // means an end without an error event.
        if (!error.empty()) {
            _owner.Push(Pending{Pending::Kind::Error, {}, error, {}});
        }
        // Wakes a destructor waiting for the close. It also comes before the close event, so
        // GetState() gives Closed inside onClose.
        _owner.SetState(State::Closed);
        _owner.Push(Pending{Pending::Kind::Close, {}, {}, code});
    }

    // A plain reference is enough, because the client joins the reader thread before its members
    // go away.
    WebSocketClient& _owner;
    ParsedUrl _url;
    tcp::resolver _resolver;
    // Present in both session types, but set up and used only for wss.
    asio::ssl::context _tls{asio::ssl::context::tlsv12_client};
    std::unique_ptr<Stream> _ws;
    beast::flat_buffer _buffer;
    std::deque<std::string> _writes;
    // The code given to Close(), kept because the close frame may have to wait for pending writes.
    WebSocketCloseCode _sentCode = WebSocketCloseCode::Normal;
    bool _open = false;
    bool _closing = false;
    bool _cancelled = false;
    bool _busy = false;    // a connect, handshake or read is in flight
    bool _reading = false; // a read is in flight
    bool _done = false;
};

WebSocketClient::WebSocketClient(std::string url, Options options, Callbacks callbacks, MainThreadQueue& queue)
    : _url(std::move(url)),
      _options(std::move(options)),
      _callbacks(std::move(callbacks)),
      _queue(queue) {}

// The flag is cleared first, so events still in the queue, and those posted during the wait below,
// no longer reach a callback.
WebSocketClient::~WebSocketClient() {
    *_alive = false;
    if (_session) {
        // A short grace for frames already handed over and the closing handshake, then the hard stop.
        Close(WebSocketCloseCode::Normal);
        std::unique_lock<std::mutex> guard(_lock);
        // The wait ends early when Finish() sets Closed. A client still connecting is cancelled by
        // Close(), so it normally does not use up the grace time.
        _stateChanged.wait_for(guard, std::chrono::milliseconds(CLOSE_GRACE_MS),
                               [this] { return _state == State::Closed; });
        // The lock must be free before the join: the reader thread takes it in SetState() and
        // PushMessage(), and would otherwise block for good.
        guard.unlock();
        Cancel();
    }
    if (_reader.joinable()) {
        _reader.join();
    }
}

void WebSocketClient::Connect() {
    {
        std::lock_guard<std::mutex> guard(_lock);
        // The state never returns to Idle, so a closed client cannot connect again; a new one is
        // needed.
        if (_state != State::Idle) {
            return;
        }
        _state = State::Connecting;
    }
    ParsedUrl parsed;
    std::string error;
    // No session or thread exists yet, so the error and the close are posted from here, in the
    // order a session would use.
    if (!ParseUrl(_url, &parsed, &error)) {
        Push(Pending{Pending::Kind::Error, {}, error, {}});
        SetState(State::Closed);
        Push(Pending{Pending::Kind::Close, {}, {}, WebSocketCloseCode::Abnormal});
        return;
    }
    if (parsed.secure) {
        _session = std::make_shared<SessionOf<websocket::stream<beast::ssl_stream<beast::tcp_stream>>>>(*this, parsed);
    } else {
        _session = std::make_shared<SessionOf<websocket::stream<beast::tcp_stream>>>(*this, parsed);
    }
    std::shared_ptr<Session> session = _session;
    // Start() is posted before the thread runs and before the state can let other calls through
    // from this thread, so it is the session's first handler.
    asio::post(session->Io(), [session] { session->Start(); });
    _reader = std::thread([session] { session->Run(); });
}

// True means that the text was handed to the reader thread, not that it was sent. If the
// connection ends first, the text is lost.
bool WebSocketClient::SendText(std::string text) {
    if (GetState() != State::Open) {
        return false;
    }
    std::shared_ptr<Session> session = _session;
    asio::post(session->Io(), [session, text = std::move(text)]() mutable { session->Send(std::move(text)); });
    return true;
}

void WebSocketClient::Close(WebSocketCloseCode code) {
    {
        std::lock_guard<std::mutex> guard(_lock);
        if (_state != State::Open && _state != State::Connecting) {
            return;
        }
        // While connecting the state stays as it is, since no closing handshake will follow: the
        // session cancels itself. A second call finds Closing and does nothing.
        if (_state == State::Open) {
            _state = State::Closing;
        }
    }
    std::shared_ptr<Session> session = _session;
    if (session) {
        asio::post(session->Io(), [session, code] { session->Close(code); });
    }
}

// Needs no look at the state: without a session there is nothing to drop, and a finished session
// ignores the call.
void WebSocketClient::Cancel() {
    std::shared_ptr<Session> session = _session;
    if (session) {
        asio::post(session->Io(), [session] { session->Cancel(); });
    }
}

WebSocketClient::State WebSocketClient::GetState() const {
    std::lock_guard<std::mutex> guard(_lock);
    return _state;
}

void WebSocketClient::SetState(State state) {
    {
        std::lock_guard<std::mutex> guard(_lock);
        _state = state;
    }
    _stateChanged.notify_all();
}

// The event holds its own reference to the flag, so it can outlive the client. It must test the
// flag before using this, which may be gone by then.
void WebSocketClient::Push(Pending pending) {
    _queue.Post([this, alive = _alive, pending = std::move(pending)]() mutable {
        if (*alive) {
            Deliver(std::move(pending));
        }
    });
}

// The caller holds _lock. With the default limits, 3 MiB waiting still leaves room, as 3 + 1 MiB
// just meets the bound of 4 MiB; one byte more does not.
bool WebSocketClient::HasRoomLocked() const {
    // Room for one more message of the largest size; an empty queue always takes one.
    return _queued.messages == 0 || (_queued.messages < _options.maxQueuedMessages &&
                                     _queued.bytes + _options.maxMessageBytes <= _options.maxQueuedBytes);
}

bool WebSocketClient::PushMessage(std::vector<uint8_t> data) {
    bool room = false;
    {
        // The message is counted before it is posted, so Deliver() can never subtract it first.
        // The room test and the waiting flag share this lock, so room made by the frame loop
        // cannot slip in between and leave the reader paused.
        std::lock_guard<std::mutex> guard(_lock);
        _queued.messages += 1;
        _queued.bytes += data.size();
        _queued.peakMessages = std::max(_queued.peakMessages, _queued.messages);
        _queued.peakBytes = std::max(_queued.peakBytes, _queued.bytes);
        room = HasRoomLocked();
        _readerWaiting = !room;
    }
    Push(Pending{Pending::Kind::Message, std::move(data), {}, {}});
    return room;
}

WebSocketClient::QueueFigures WebSocketClient::Queued() const {
    std::lock_guard<std::mutex> guard(_lock);
    return _queued;
}

// Messages are uncounted even when no onMessage is set; otherwise the reader would stop for good
// once the bound was reached.
void WebSocketClient::Deliver(Pending pending) {
    if (pending.kind == Pending::Kind::Message) {
        bool resume = false;
        {
            std::lock_guard<std::mutex> guard(_lock);
            _queued.messages -= 1;
            _queued.bytes -= pending.data.size();
            // Clearing the flag here makes one pause lead to one Resume(), however many messages
            // are delivered before the reader acts on it.
            resume = _readerWaiting && HasRoomLocked();
            if (resume) {
                _readerWaiting = false;
            }
        }
        if (resume) {
            std::shared_ptr<Session> session = _session;
            asio::post(session->Io(), [session] { session->Resume(); });
        }
    }
    // A callback may destroy this client: nothing of it is touched after the call.
    switch (pending.kind) {
    case Pending::Kind::Open:
        if (_callbacks.onOpen) {
            _callbacks.onOpen();
        }
        break;
    case Pending::Kind::Message:
        if (_callbacks.onMessage) {
            _callbacks.onMessage(std::move(pending.data));
        }
        break;
    case Pending::Kind::Error:
        if (_callbacks.onError) {
            _callbacks.onError(pending.error);
        }
        break;
    case Pending::Kind::Close:
        if (_callbacks.onClose) {
            _callbacks.onClose(pending.code);
        }
        break;
    }
}

} // namespace engine
