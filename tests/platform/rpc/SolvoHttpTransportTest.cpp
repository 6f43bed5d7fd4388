/*
 * Runs the HTTP transport against a small server inside the test process and checks both sides:
 * what the server received and what the transport returned, threw or reported. Written bytes
 * gather in the transport until FlushAsync posts them as one request; the body of a successful
 * answer then becomes what ReadAsync hands out. A test queues its answers before the flush that is
 * to receive them. Failed exchanges surface as TTransportException and also leave lines in the
 * fixture's console list, whose prefix tells which error path was taken.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>
#include <sstream>
#include <thread>

#include "platform/rpc/OperationCanceledException.h"
#include "platform/rpc/SolvoHttpTransport.h"
#include "platform/rpc/TTransportException.h"
#include "tests/platform/rpc/LoopbackHttpServer.h"

namespace {

using Solvo::Platform::Thrift::Transport::TTransportException;
using Solvo::Platform::Utilities::SolvoHttpTransport;
using Solvo::Platform::Utilities::SolvoHttpTransportOptions;

// Stands for a call that cannot be canceled; tests about cancellation bring their own stop_source.
const std::stop_token NONE;

// Splits at line feeds and drops the carriage return before them, so HTTP lines compare as plain
// text. An empty line inside the text is kept as an empty string, which would make a comparison
// with a header list fail.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// The windowBits value picks the wrapper as zlib defines it: 15 gives the zlib format, and 31,
// which is 15 plus 16, gives gzip.
std::string Compress(const std::string& text, int windowBits) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // compressBound reckons with the zlib wrapper of 6 bytes, while gzip needs 18; the 32 extra
    // bytes cover the difference. The room matters because deflate is called just once and has to
    // finish in that call.
    std::string out(compressBound(static_cast<uLong>(text.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // Cuts off the unused zero bytes, which would otherwise be sent as part of the body.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// GoogleTest builds a new fixture for each test, so request counts and console lines start from
// nothing. The transports capture the fixture through their console callback and are local to the
// test bodies, so they are gone before server and console are.
class SolvoHttpTransportTest : public ::testing::Test {
protected:
    // Whatever the constructor throws for bad headers passes straight through to the caller. An
    // empty userAgent leaves the transport with its default one.
    std::unique_ptr<SolvoHttpTransport> Make(bool debug = false, int32_t timeoutMs = 5000,
                                             std::vector<SolvoHttpTransport::Header> headers = {},
                                             std::string userAgent = {}) {
        SolvoHttpTransportOptions options;
        options.timeoutMs = timeoutMs;
        // Collects the reports in order instead of printing them, so a test can compare their
        // exact text.
        options.console = [this](const std::string& line) { console.push_back(line); };
        return std::make_unique<SolvoHttpTransport>(server.Url(), std::move(headers), std::move(userAgent), debug,
                                                    std::move(options));
    }

    // Only adds to the pending body; nothing reaches the server until the next flush.
    static void Write(SolvoHttpTransport& transport, const std::string& bytes) {
        transport.WriteAsync(reinterpret_cast<const uint8_t*>(bytes.data()), 0, static_cast<int32_t>(bytes.size()),
                             NONE);
    }

    // The buffer is kept smaller than the longer replies so that they have to be put together from
    // several reads: 300 bytes take at least 43 reads of up to 7. A read that returns 0 marks the
    // end. Needs a successful flush before it, since reading without one throws.
    static std::string ReadRest(SolvoHttpTransport& transport) {
        std::string out;
        uint8_t buffer[7];
        int32_t got = 0;
        while ((got = transport.ReadAsync(buffer, 0, sizeof buffer, NONE)) > 0) {
            out.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(got));
        }
        return out;
    }

    LoopbackHttpServer server;
    std::vector<std::string> console;
};

TEST_F(SolvoHttpTransportTest, RequestCarriesExactlyTheListedHeaders) {
    auto transport = Make(false, 5000, {{"X-Trace", "t-1"}});
    Write(*transport, "abc");
    // No answer was queued, yet the flush succeeds: the server has a default answer that counts as
    // success.
    transport->FlushAsync(NONE);
    const std::vector<LoopbackHttpServer::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Cuts the scheme (7 characters) and the path /rpc (4) off the URL. From a URL of 26
    // characters this leaves the 15 of host and port.
    const std::string host = server.Url().substr(7, server.Url().size() - 7 - 4);
    // The whole head is compared, so an added, missing or reordered header fails the test.
    const std::vector<std::string> expected{
        "POST /rpc HTTP/1.1",
        "Host: " + host,
        "Accept: application/x-thrift",
        "User-Agent: Thrift netstd THttpClient",
        "Accept-Encoding: deflate, gzip",
        "X-Trace: t-1",
        "Content-Type: application/x-thrift",
        "Content-Length: 3",
    };
    EXPECT_EQ(Lines(requests[0].head), expected);
    EXPECT_EQ(requests[0].body, "abc");
}

// A null line means that the header must be absent altogether: an agent string that does not parse
// is dropped, and the default agent does not step in for it.
TEST_F(SolvoHttpTransportTest, UserAgentIsTakenOnlyWhenItParses) {
    const std::pair<std::string, const char*> cases[] = {
        {"VeyraArena/0.1 (Linux)", "User-Agent: VeyraArena/0.1 (Linux)"},
        {"bad\"agent", nullptr},
    };
    for (const auto& [agent, line] : cases) {
        SCOPED_TRACE(agent);
        auto transport = Make(false, 5000, {}, agent);
        transport->FlushAsync(NONE);
        // The server is shared by the cases, so only the newest request belongs to this one.
        const std::string head = server.Requests().back().head;
        if (line != nullptr) {
            EXPECT_NE(head.find(line), std::string::npos) << head;
        } else {
            EXPECT_EQ(head.find("User-Agent"), std::string::npos) << head;
        }
    }
    // A line break inside a value would end the header and begin another one, so the constructor
    // refuses it before any request exists.
    EXPECT_THROW(Make(false, 5000, {{"X-Bad", "a\r\nInjected: 1"}}), std::invalid_argument);
}

TEST_F(SolvoHttpTransportTest, EmptyFlushPostsAnEmptyBodyAndCallsDoNotMix) {
    auto transport = Make();
    // The answers are handed out in the order they are queued, one for each flush.
    server.Queue({200, "OK", {}, "first", 0});
    server.Queue({200, "OK", {}, "second", 0});
    transport->FlushAsync(NONE);
    EXPECT_EQ(ReadRest(*transport), "first");
    Write(*transport, "call-2");
    transport->FlushAsync(NONE);
    EXPECT_EQ(ReadRest(*transport), "second");
    const std::vector<LoopbackHttpServer::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // A flush with nothing written still sends a request, with its content type and a length of 0.
    EXPECT_EQ(requests[0].body, "");
    EXPECT_NE(requests[0].head.find("Content-Type: application/x-thrift"), std::string::npos);
    EXPECT_NE(requests[0].head.find("Content-Length: 0"), std::string::npos);
    EXPECT_EQ(requests[1].body, "call-2");
}

// The body goes into a buffer kept between calls: one longer than its first room grows it and arrives whole, and
// the next, shorter call carries nothing of it.
TEST_F(SolvoHttpTransportTest, LongBodyGrowsTheBufferAndTheNextCallStartsEmpty) {
    auto transport = Make();
    std::string longBody;
    for (int piece = 0; piece < 3; ++piece) {
        // Each piece has its own letter, so a piece lost, doubled or out of place while the buffer
        // grows to 12000 bytes shows up in the comparison.
        const std::string bytes(4000, static_cast<char>('a' + piece));
        Write(*transport, bytes);
        longBody += bytes;
    }
    transport->FlushAsync(NONE);
    Write(*transport, "short");
    transport->FlushAsync(NONE);
    const std::vector<LoopbackHttpServer::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, longBody);
    EXPECT_EQ(requests[1].body, "short");
}

// Reading too early is an error and not an empty result, so a caller can tell a forgotten flush
// from an answer without a body.
TEST_F(SolvoHttpTransportTest, ReadBeforeAnyFlushIsNotOpen) {
    auto transport = Make();
    uint8_t buffer[4];
    try {
        transport->ReadAsync(buffer, 0, 4, NONE);
        ADD_FAILURE() << "no failure";
    } catch (const TTransportException& e) {
        EXPECT_EQ(e.ExType(), TTransportException::ExceptionType::NotOpen);
        EXPECT_STREQ(e.what(), "No request has been sent");
    }
}

// One failing answer and what it must leave on the console, in order. The last line is special:
// the expected exception text is built from it, so it has to be the one starting with [WX].
struct StatusCase {
    int status;
    const char* reason;
    std::vector<std::string> headers;
    bool debug;
    std::vector<std::string> consoleLines;
};

TEST_F(SolvoHttpTransportTest, UnsuccessfulStatusFailsAfterTheDebugReport) {
    const std::string wx500 = "[WX] Response status code does not indicate success: 500 (Internal Server Error).";
    // With debug on, a report comes before the [WX] line; with it off, only that line remains. The
    // report names a known status, as InternalServerError for 500, and gives the bare number for
    // 418. Each B3 header gets a line of its own, whatever the case of its name in the answer.
    const StatusCase cases[] = {
        {500,
         "Internal Server Error",
         {},
         true,
         {"A response didn't return with 200.\nRequest: POST\nStatus Code: InternalServerError\n"
          "Response does not have a B3 header.",
          wx500}},
        {500,
         "Internal Server Error",
         {"B3: 80f198ee56343ba8-e457b5a2e4d86bd1-1", "b3: second"},
         true,
         {"A response didn't return with 200.\nRequest: POST\nStatus Code: InternalServerError\n"
          "B3: 80f198ee56343ba8-e457b5a2e4d86bd1-1\nB3: second",
          wx500}},
        {418,
         "I'm a teapot",
         {},
         true,
         {"A response didn't return with 200.\nRequest: POST\nStatus Code: 418\nResponse does not have a B3 header.",
          "[WX] Response status code does not indicate success: 418 (I'm a teapot)."}},
        {500, "Internal Server Error", {}, false, {wx500}},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.status);
        console.clear();
        auto transport = Make(c.debug);
        // A good call first, so that there is an old body whose survival can be checked after the
        // failure.
        server.Queue({200, "OK", {}, "kept", 0});
        transport->FlushAsync(NONE);
        server.Queue({c.status, c.reason, c.headers, "oops", 0});
        Write(*transport, "request");
        try {
            transport->FlushAsync(NONE);
            ADD_FAILURE() << "no failure";
        } catch (const TTransportException& e) {
            EXPECT_EQ(e.ExType(), TTransportException::ExceptionType::Unknown);
            // Drops the five characters of "[WX] ", so the 500 cases expect "Couldn't connect to
            // server: " followed by the status sentence.
            EXPECT_EQ(std::string(e.what()), "Couldn't connect to server: " + c.consoleLines.back().substr(5));
        }
        EXPECT_EQ(console, c.consoleLines);
        EXPECT_EQ(ReadRest(*transport), "kept") << "a failure before the new body leaves the old one";
        // Sends nothing new. Had the failed flush kept its body, "request" would turn up here.
        transport->FlushAsync(NONE);
        EXPECT_EQ(server.Requests().back().body, "") << "the failed call's bytes are gone";
    }
}

// The remaining count is that of the decoded text, 300, not of the fewer bytes that came over the
// connection. The encoding called deflate is the zlib format, hence 15.
TEST_F(SolvoHttpTransportTest, CompressedBodiesAreReadDecoded) {
    const std::string reply(300, 'r');
    const std::pair<const char*, int> cases[] = {{"gzip", 31}, {"deflate", 15}};
    for (const auto& [encoding, windowBits] : cases) {
        SCOPED_TRACE(encoding);
        auto transport = Make();
        server.Queue({200, "OK", {std::string("Content-Encoding: ") + encoding}, Compress(reply, windowBits), 0});
        transport->FlushAsync(NONE);
        EXPECT_EQ(transport->BytesRemaining(), 300);
        EXPECT_EQ(ReadRest(*transport), reply);
    }
}

TEST_F(SolvoHttpTransportTest, BodyThatDecodesBeyondTheLimitIsRefused) {
    auto transport = Make();
    // One byte above the limit once decoded. Zeros compress to a tiny fraction of their length, so
    // the limit has to be applied while decoding and not to the bytes received.
    const std::string bomb(SolvoHttpTransport::MAX_RESPONSE_BYTES + 1, '\0');
    server.Queue({200, "OK", {"Content-Encoding: gzip"}, Compress(bomb, 31), 0});
    EXPECT_THROW(transport->FlushAsync(NONE), TTransportException);
    ASSERT_EQ(console.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a test for the prefix.
    EXPECT_EQ(console[0].rfind("[IOX] ", 0), 0u) << console[0];
    // The value -1 stands for no response at all, unlike 0 for one that has been read to its end.
    EXPECT_EQ(transport->BytesRemaining(), -1) << "nothing of it is readable";
}

// The server holds its answer back beyond the 30 ms timeout. This goes to the console as [EX],
// whereas a refused connection or a bad status goes there as [WX].
TEST_F(SolvoHttpTransportTest, SlowAnswerTimesOutThroughTheOtherErrorPath) {
    auto transport = Make(false, 30);
    server.Queue({200, "OK", {}, "late", 120});
    try {
        transport->FlushAsync(NONE);
        ADD_FAILURE() << "no failure";
    } catch (const TTransportException& e) {
        EXPECT_EQ(e.ExType(), TTransportException::ExceptionType::Unknown);
        EXPECT_NE(std::string(e.what()).find("timed out"), std::string::npos) << e.what();
    }
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0].rfind("[EX] ", 0), 0u) << console[0];
}

TEST_F(SolvoHttpTransportTest, StopDuringTheExchangeAbortsIt) {
    auto transport = Make();
    server.Queue({200, "OK", {}, "late", 120});
    std::stop_source source;
    // The stop comes about 20 ms into the flush, while the answer is still held back. The thread
    // refers to source, which is declared before it; the jthread joins in its destructor, so
    // source outlives it.
    std::jthread stopper([&source] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        source.request_stop();
    });
    try {
        transport->FlushAsync(source.get_token());
        ADD_FAILURE() << "no failure";
    } catch (const TTransportException& e) {
        // The flush does not let the cancellation error out as it is but carries its text in a
        // transport error.
        EXPECT_STREQ(e.what(), "The operation was canceled.");
    }
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0].rfind("[EX] ", 0), 0u) << console[0];
}

// With the token already stopped: opening, writing and reading fail with the cancellation error; a flush
// goes the other-error way and sends nothing.
TEST_F(SolvoHttpTransportTest, AlreadyStoppedToken) {
    auto transport = Make();
    transport->FlushAsync(NONE); // a response to read from
    std::stop_source source;
    source.request_stop();
    const std::stop_token stopped = source.get_token();
    uint8_t buffer[4] = {};
    // The buffer holds the four bytes each of these calls asks for, so the stopped token is what
    // makes them fail.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"open", [&] { transport->OpenAsync(stopped); }},
        {"write", [&] { transport->WriteAsync(buffer, 0, 4, stopped); }},
        {"read", [&] { transport->ReadAsync(buffer, 0, 4, stopped); }},
        {"read all", [&] { transport->ReadAllAsync(buffer, 0, 4, stopped); }},
    };
    for (const auto& [label, operation] : cases) {
        SCOPED_TRACE(label);
        EXPECT_THROW(operation(), Solvo::Platform::Thrift::OperationCanceledException);
    }
    try {
        transport->FlushAsync(stopped);
        ADD_FAILURE() << "no failure";
    } catch (const TTransportException& e) {
        EXPECT_EQ(e.ExType(), TTransportException::ExceptionType::Unknown);
        EXPECT_STREQ(e.what(), "The operation was canceled.");
    }
    // Exactly one line: the four operations above throw without reporting, and only the flush
    // writes to the console.
    EXPECT_EQ(console, (std::vector<std::string>{
                           "[EX] Solvo.Platform.Thrift.OperationCanceledException: The operation was canceled."}));
    EXPECT_EQ(server.Requests().size(), 1u) << "only the first flush was sent";
}

TEST_F(SolvoHttpTransportTest, RefusedConnectionIsAnHttpRequestError) {
    int port = 0;
    {
        LoopbackHttpServer closed; // takes a free port and gives it back
        // The 17 characters skipped are scheme, loopback host and colon. stoi stops at the slash,
        // so "40000/rpc" gives 40000.
        port = std::stoi(closed.Url().substr(17));
    }
    SolvoHttpTransportOptions options;
    options.console = [this](const std::string& line) { console.push_back(line); };
    // Built by hand because Make is tied to the fixture's own server, which is listening.
    SolvoHttpTransport transport("http://127.0.0.1:" + std::to_string(port) + "/rpc", {}, {}, false, options);
    try {
        transport.FlushAsync(NONE);
        ADD_FAILURE() << "no failure";
    } catch (const TTransportException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Couldn't connect to server: ", 0), 0u) << e.what();
    }
    ASSERT_EQ(console.size(), 1u);
    // A refused connection shares the prefix and the message start with an unsuccessful status.
    EXPECT_EQ(console[0].rfind("[WX] ", 0), 0u) << console[0];
}

// The constructor already reads the file, so the error comes before any connection. The test has
// its own suite name because GoogleTest does not let TEST and TEST_F share one.
TEST(SolvoHttpTransportSetupTest, UnreadableCaFileIsRefused) {
    SolvoHttpTransportOptions options;
    options.caFile = "/nonexistent/ca.pem";
    EXPECT_THROW(SolvoHttpTransport("https://127.0.0.1:1/rpc", {}, {}, false, options), std::invalid_argument);
}

} // namespace
