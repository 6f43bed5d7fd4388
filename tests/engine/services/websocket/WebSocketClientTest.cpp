/*
 * Runs WebSocketClient against a real peer on loopback and checks its callbacks, state, close
 * codes, address parsing and memory use. A test with a peer has two sides: a script that plays the
 * server on its own thread, and the test thread, which drains a MainThreadQueue until a condition
 * holds or a time limit passes. The client's events wait in that queue, so the recorded results
 * change only while the test thread drains. Declaration order matters: variables the script writes
 * come before the server so that they outlive its thread, and the client comes after the server so
 * that it is destroyed first.
 */
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/services/WebSocketClient.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;
using engine::WebSocketClient;
using engine::WebSocketCloseCode;

// A one-connection web socket server on loopback; the script runs on its own thread with the accepted stream.
class ScriptedServer {
public:
    using Script = std::function<void(websocket::stream<tcp::socket>&)>;

    // Port 0 lets the system pick a free port, so test runs don't collide. The acceptor already
    // listens before the thread starts, which means a client may connect as soon as the
    // constructor returns, even if accept has not been reached yet. Exceptions are caught inside
    // the thread because one that left it would end the whole process.
    explicit ScriptedServer(Script script) : _acceptor(_io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        _port = _acceptor.local_endpoint().port();
        _thread = std::thread([this, script = std::move(script)] {
            try {
                tcp::socket socket(_io);
                _acceptor.accept(socket);
                websocket::stream<tcp::socket> ws(std::move(socket));
                ws.accept();
                script(ws);
            } catch (const std::exception& e) {
                _error = e.what();
            }
        });
    }
    ~ScriptedServer() {
        // A script still waiting in accept is woken by a connection that closes at once.
        if (_thread.joinable()) {
            asio::io_context io;
            tcp::socket poke(io);
            beast::error_code ec;
            poke.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), _port), ec);
            poke.close(ec);
        }
        // The thread uses the acceptor, the io_context and the error string, so it must have ended
        // before those members go. A script that never returns would block here.
        Join();
    }
    // May be called early by a test and again by the destructor, since the second call finds
    // nothing to join. After it returns, what the script wrote can be read without a race.
    void Join() {
        if (_thread.joinable()) _thread.join();
    }
    std::string Url() const { return "ws://127.0.0.1:" + std::to_string(_port) + "/bridge?x=1"; }
    const std::string& Error() const { return _error; }

private:
    // Declared before the acceptor, which is built from it.
    asio::io_context _io;
    tcp::acceptor _acceptor;
    unsigned short _port = 0;
    std::thread _thread;
    // Written by the server thread without a lock, so read it only after Join.
    std::string _error;
};

// What the callbacks reported. The events list keeps the order across the different kinds of
// callback, which the separate lists of messages and errors cannot show.
struct Seen {
    std::vector<std::string> events;
    std::vector<std::string> messages;
    std::vector<std::string> errors;
    WebSocketCloseCode code = WebSocketCloseCode::NotSet;
    bool closed = false;
};

// The callbacks hold a reference to `seen`, so it must stay alive for as long as the client or a
// drain of the queue can still call them.
WebSocketClient::Callbacks Record(Seen& seen) {
    WebSocketClient::Callbacks callbacks;
    callbacks.onOpen = [&seen] { seen.events.push_back("open"); };
    callbacks.onMessage = [&seen](std::vector<uint8_t> bytes) {
        seen.events.push_back("message");
        seen.messages.emplace_back(bytes.begin(), bytes.end());
    };
    callbacks.onError = [&seen](const std::string& error) {
        seen.events.push_back("error");
        seen.errors.push_back(error);
    };
    callbacks.onClose = [&seen](WebSocketCloseCode code) {
        seen.events.push_back("close");
        seen.code = code;
        seen.closed = true;
    };
    return callbacks;
}

// The frame loop's side: what the clients post waits in the queue until this thread drains it.
struct FrameLoop {
    // The queue is built with this log, so the log has to come first.
    engine::Log log{false};
    engine::MainThreadQueue queue{log};
};

// Drains on this thread until the condition holds (a guard of `seconds`; loopback answers in milliseconds).
bool PumpUntil(FrameLoop& loop, const std::function<bool()>& done, int seconds = 5) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        loop.queue.Drain();
        // Tested after the drain, so the condition sees what this round's callbacks did. The time
        // limit is checked only between rounds: a slow callback or condition can overrun it.
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace

TEST(WebSocketClient, MessagesWaitInTheQueueAndThePeersCloseCodeIsReported) {
    std::string serverGot;
    ScriptedServer server([&](websocket::stream<tcp::socket>& ws) {
        beast::flat_buffer buffer;
        ws.read(buffer);
        serverGot = beast::buffers_to_string(buffer.data());
        ws.text(true);
        ws.write(asio::buffer(std::string("one")));
        ws.write(asio::buffer(std::string("two")));
        ws.close(websocket::close_reason(websocket::close_code::policy_error, "go away"));
        beast::error_code ec;
        ws.read(buffer, ec); // until the client answers the close
    });
    FrameLoop loop;
    Seen seen;
    WebSocketClient client(server.Url(), {}, Record(seen), loop.queue);
    client.Connect();
    ASSERT_TRUE(PumpUntil(loop, [&] { return client.GetState() == WebSocketClient::State::Open; }));
    EXPECT_TRUE(client.SendText("hello"));
    // The answers arrive meanwhile, but nothing is handed out before the queue is drained on this thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(seen.messages.empty());
    ASSERT_TRUE(PumpUntil(loop, [&] { return seen.closed; }));
    // A single list compared as a whole proves that nothing came twice, out of order or after the
    // close.
    EXPECT_EQ(seen.events, (std::vector<std::string>{"open", "message", "message", "close"}));
    EXPECT_EQ(seen.messages, (std::vector<std::string>{"one", "two"}));
    // The code the peer put in its close frame comes through, not one chosen by the client.
    EXPECT_EQ(seen.code, WebSocketCloseCode::PolicyViolation);
    EXPECT_EQ(client.GetState(), WebSocketClient::State::Closed);
    EXPECT_FALSE(client.SendText("late"));
    EXPECT_EQ(serverGot, "hello");
}

TEST(WebSocketClient, OurCloseSendsPendingFramesFirstThenTheCode) {
    std::vector<std::string> serverGot;
    uint16_t serverSawCode = 0;
    ScriptedServer server([&](websocket::stream<tcp::socket>& ws) {
        beast::flat_buffer buffer;
        beast::error_code ec;
        // The read that meets the client's close frame fails, which ends the loop. Only then does
        // the stream's reason hold the code the client sent.
        while (!ec) {
            ws.read(buffer, ec);
            if (!ec) serverGot.push_back(beast::buffers_to_string(buffer.data()));
            // Beast appends each message to the buffer, so without this the second entry would be
            // "ab" instead of "b".
            buffer.consume(buffer.size());
        }
        serverSawCode = ws.reason().code;
    });
    FrameLoop loop;
    Seen seen;
    WebSocketClient client(server.Url(), {}, Record(seen), loop.queue);
    client.Connect();
    ASSERT_TRUE(PumpUntil(loop, [&] { return client.GetState() == WebSocketClient::State::Open; }));
    EXPECT_TRUE(client.SendText("a"));
    EXPECT_TRUE(client.SendText("b"));
    client.Close(WebSocketCloseCode::Away);
    // Refused from the moment Close is called, while the two frames accepted before it must still
    // go out. That is why the server has to end up with exactly "a" and "b".
    EXPECT_FALSE(client.SendText("after close"));
    ASSERT_TRUE(PumpUntil(loop, [&] { return seen.closed; }));
    EXPECT_EQ(seen.code, WebSocketCloseCode::Away);
    EXPECT_TRUE(seen.errors.empty());
    server.Join(); // its script ends once it has seen the close
    EXPECT_EQ(serverGot, (std::vector<std::string>{"a", "b"}));
    // 1001 is the protocol's "going away" code, the number behind Away.
    EXPECT_EQ(serverSawCode, 1001);
}

TEST(WebSocketClient, AMessageOverTheLimitClosesWithTooBig) {
    ScriptedServer server([&](websocket::stream<tcp::socket>& ws) {
        ws.text(true);
        beast::error_code ec;
        // Four times the client's limit of 1024 bytes. The error code overload is used since the
        // client may drop the connection while this is being written.
        ws.write(asio::buffer(std::string(4096, 'x')), ec);
        beast::flat_buffer buffer;
        // Keeps the server's end open until the client has closed. Returning at once would tear
        // the connection down and could hide the client's own close.
        ws.read(buffer, ec);
    });
    FrameLoop loop;
    Seen seen;
    WebSocketClient::Options options;
    options.maxMessageBytes = 1024;
    WebSocketClient client(server.Url(), options, Record(seen), loop.queue);
    client.Connect();
    ASSERT_TRUE(PumpUntil(loop, [&] { return seen.closed; }));
    // The connection did open, so the failure shows up as an error followed by a close, and no
    // part of the large message is delivered.
    EXPECT_EQ(seen.events, (std::vector<std::string>{"open", "error", "close"}));
    EXPECT_EQ(seen.code, WebSocketCloseCode::TooBig);
    EXPECT_TRUE(seen.messages.empty());
}

// The process's peak resident memory so far, in bytes (VmHWM of /proc/self/status).
size_t PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return size_t(std::stoull(line.substr(6))) * 1024;
    }
    return 0;
}

// A peer that sends far more than the frame loop takes: the reader stops reading at the bound and goes on as
// the frame loop drains, so nothing is lost and the queue never passes its bound, whether the flood is read to
// the end or our close comes in the middle of it.
TEST(WebSocketClient, AFloodIsHeldBackAtTheQueueBound) {
    constexpr int MESSAGES = 800;
    constexpr size_t MESSAGE_BYTES = 200u << 10; // 160 MB in all
    for (const bool closeMidway : {false, true}) {
        ScriptedServer server([&](websocket::stream<tcp::socket>& ws) {
            ws.text(true);
            std::string message(MESSAGE_BYTES, 'x');
            beast::error_code ec;
            for (int i = 0; i < MESSAGES && !ec; ++i) {
                // The first eight bytes carry the message number padded with spaces, so message 12
                // starts with "12" and six spaces. Replacing eight bytes by eight keeps the length
                // at MESSAGE_BYTES.
                std::string index = std::to_string(i);
                index.resize(8, ' ');
                message.replace(0, index.size(), index);
                ws.write(asio::buffer(message), ec);
            }
            beast::flat_buffer buffer;
            ws.read(buffer, ec); // answers our close
        });
        FrameLoop loop;
        WebSocketClient::Options options;
        // Above the 200 KiB of one message, so the size limit stays out of this test. Of the two
        // queue bounds the bytes are reached first: ten messages fit into 2 MiB, far fewer than
        // 64.
        options.maxMessageBytes = 256u << 10;
        options.maxQueuedBytes = 2u << 20;
        options.maxQueuedMessages = 64;
        int received = 0;
        bool inOrder = true, closed = false;
        WebSocketClient::Callbacks callbacks;
        callbacks.onMessage = [&](std::vector<uint8_t> bytes) {
            const std::string index(bytes.begin(), bytes.begin() + std::min<size_t>(8, bytes.size()));
            // The space after the number makes the match exact: with `received` at 1, "1 " does
            // not match message 12. Once false, inOrder stays false, so one lost, repeated or cut
            // message fails the test.
            inOrder = inOrder && bytes.size() == MESSAGE_BYTES && index.find(std::to_string(received) + " ") == 0;
            ++received;
        };
        callbacks.onClose = [&](WebSocketCloseCode) { closed = true; };
        // The peak never falls, so each pass measures only what it adds to the highest point so
        // far. The second pass therefore starts from the mark the first one left.
        const size_t peakBefore = PeakResidentBytes();
        WebSocketClient client(server.Url(), options, std::move(callbacks), loop.queue);
        client.Connect();
        bool askedToClose = false;
        int drains = 0;
        // A slow frame loop while the peer writes as fast as it can: three long frames first (a scene loading,
        // say), then a few milliseconds between drains.
        ASSERT_TRUE(PumpUntil(
            loop,
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(++drains <= 3 ? 100 : 3));
                // Asks once, after 200 of the 800 messages, while the peer is still writing.
                if (closeMidway && !askedToClose && received >= MESSAGES / 4) {
                    client.Close();
                    askedToClose = true;
                }
                // The full pass ends with the last message, because the peer then waits for a
                // close that nobody has asked for. The other pass has to wait for the close
                // itself.
                return closed || (!closeMidway && received == MESSAGES);
            },
            120))
            << "received " << received;
        const WebSocketClient::QueueFigures queued = client.Queued();
        EXPECT_LE(queued.peakMessages, options.maxQueuedMessages);
        EXPECT_LE(queued.peakBytes, options.maxQueuedBytes);
        // Without this the two upper bounds above would also hold for a queue that was hardly
        // used.
        EXPECT_GT(queued.peakBytes, options.maxQueuedBytes / 2) << "the flood never filled the queue";
        EXPECT_TRUE(inOrder);
        if (closeMidway) {
            EXPECT_GE(received, MESSAGES / 4);
            EXPECT_LT(received, MESSAGES);
        } else {
            EXPECT_EQ(received, MESSAGES);
            EXPECT_FALSE(closed);
        }
#if !defined(__SANITIZE_ADDRESS__)
        // Freed messages stay in AddressSanitizer's quarantine, so only the plain and thread builds measure.
        const size_t grown = PeakResidentBytes() - peakBefore;
        // The whole flood is about 156 MiB, so a client that buffered it instead of pausing its
        // reads would go far beyond 24 MiB.
        EXPECT_LT(grown, size_t(24u << 20)) << "peak memory grew by " << grown << " bytes";
#endif
    }
}

TEST(WebSocketClient, FailuresBeforeOpeningGiveAnErrorAndAnAbnormalClose) {
    // A port that was just free: nothing listens there.
    unsigned short freePort = 0;
    {
        asio::io_context io;
        tcp::acceptor probe(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        freePort = probe.local_endpoint().port();
    }
    struct Case {
        std::string url;
        std::string error;
    };
    // The two "cannot connect" cases pass the address check and fail on the network, the wss one
    // before any TLS can begin. The others are refused for their address, yet report through the
    // same callbacks.
    for (const Case& c : {
             Case{"ws://127.0.0.1:" + std::to_string(freePort) + "/", "cannot connect"},
             Case{"http://127.0.0.1/", "must be ws:// or wss://"},
             Case{"ws://user@127.0.0.1/", "credentials"},
             Case{"ws://127.0.0.1:99999/", "bad port"},
             Case{"wss://127.0.0.1:" + std::to_string(freePort) + "/", "cannot connect"},
         }) {
        FrameLoop loop;
        Seen seen;
        WebSocketClient client(c.url, {}, Record(seen), loop.queue);
        client.Connect();
        ASSERT_TRUE(PumpUntil(loop, [&] { return seen.closed; })) << c.url;
        EXPECT_EQ(seen.events, (std::vector<std::string>{"error", "close"})) << c.url;
        EXPECT_EQ(seen.code, WebSocketCloseCode::Abnormal) << c.url;
        ASSERT_EQ(seen.errors.size(), 1u);
        // Only a part of the text is compared, leaving the rest of the message free to change.
        EXPECT_NE(seen.errors[0].find(c.error), std::string::npos) << seen.errors[0];
    }
}

TEST(WebSocketClient, CancelAndDestructionAtAnyPointEndCleanly) {
    // Stage 0 destroys the client right after Connect, stage 1 once it is open, stage 2 after
    // Cancel has been reported.
    for (int stage = 0; stage < 3; ++stage) {
        ScriptedServer server([](websocket::stream<tcp::socket>& ws) {
            beast::flat_buffer buffer;
            beast::error_code ec;
            ws.read(buffer, ec);
        });
        FrameLoop loop;
        Seen seen;
        {
            // The inner scope ends the client before the server's destructor joins the script,
            // whose read returns only when the connection is gone.
            WebSocketClient client(server.Url(), {}, Record(seen), loop.queue);
            client.Connect();
            if (stage >= 1) {
                ASSERT_TRUE(PumpUntil(loop, [&] { return client.GetState() == WebSocketClient::State::Open; }));
            }
            if (stage == 2) {
                client.Cancel();
                ASSERT_TRUE(PumpUntil(loop, [&] { return seen.closed; }));
                // Cancel counts as an abnormal close but not as an error, since the caller asked
                // for it.
                EXPECT_EQ(seen.code, WebSocketCloseCode::Abnormal);
                EXPECT_TRUE(seen.errors.empty());
            }
        } // destroyed here, connecting, open or cancelled
        const size_t before = seen.events.size();
        // An open and a close at the most.
        EXPECT_LE(before, 2u);
    }
}

TEST(WebSocketClient, ParsesOnlyWebSocketAddresses) {
    struct Case {
        const char* url;
        bool ok;
        bool secure;
        const char* host;
        const char* port;
        const char* target;
    };
    // The accepted rows show the defaults: port 80 or 443 by scheme, and "/" for a missing path,
    // also in front of a bare query. The scheme ignores case, the fragment is dropped, and an IPv6
    // host loses its brackets.
    for (const Case& c : {
             Case{"ws://127.0.0.1:5000", true, false, "127.0.0.1", "5000", "/"},
             Case{"WSS://bridge.example/a/b?c=d#frag", true, true, "bridge.example", "443", "/a/b?c=d"},
             Case{"ws://[::1]:81?x", true, false, "::1", "81", "/?x"},
             Case{"ws://bridge.example", true, false, "bridge.example", "80", "/"},
             Case{"ws://", false, false, "", "", ""},
             Case{"ws://:80/", false, false, "", "", ""},
             Case{"ws://host:0/", false, false, "", "", ""},
             Case{"ws://host:8a/", false, false, "", "", ""},
             Case{"ws://ho st/", false, false, "", "", ""},
             Case{"ws://[::1/", false, false, "", "", ""},
             Case{"ftp://host/", false, false, "", "", ""},
             Case{"host:80", false, false, "", "", ""},
         }) {
        WebSocketClient::ParsedUrl parsed;
        std::string error;
        ASSERT_EQ(WebSocketClient::ParseUrl(c.url, &parsed, &error), c.ok) << c.url << " " << error;
        // A refused address must give a reason; the parsed fields are not looked at in that case.
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(parsed.secure, c.secure) << c.url;
        EXPECT_EQ(parsed.host, c.host) << c.url;
        EXPECT_EQ(parsed.port, c.port) << c.url;
        EXPECT_EQ(parsed.target, c.target) << c.url;
    }
}

TEST(WebSocketClient, CloseCodesHaveNames) {
    EXPECT_STREQ(engine::WebSocketCloseCodeName(WebSocketCloseCode::Normal), "Normal");
    EXPECT_STREQ(engine::WebSocketCloseCodeName(WebSocketCloseCode::Abnormal), "Abnormal");
    // 4000 lies in the range the protocol leaves to applications, so a peer may send it although
    // it has no name here.
    EXPECT_STREQ(engine::WebSocketCloseCodeName(static_cast<WebSocketCloseCode>(4000)), "Unknown");
}
