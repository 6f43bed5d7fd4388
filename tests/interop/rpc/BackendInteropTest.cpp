// The client against the dev stack's backend over HTTPS, with faults set through its admin endpoint.
#include <gtest/gtest.h>

#include <curl/curl.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "platform/rpc/Service.h"
#include "platform/rpc/SolvoHttpTransport.h"
#include "platform/rpc/TApplicationException.h"
#include "platform/rpc/TBinaryProtocol.h"
#include "platform/rpc/TProtocolException.h"
#include "platform/rpc/TTransportException.h"

namespace {

using namespace Solvo::Platform::VQClient;
using Solvo::Platform::Thrift::TApplicationException;
using Solvo::Platform::Thrift::Protocol::TBinaryProtocol;
using Solvo::Platform::Thrift::Protocol::TProtocolException;
using Solvo::Platform::Thrift::Transport::TTransportException;
using Solvo::Platform::Utilities::SolvoHttpTransport;
using Solvo::Platform::Utilities::SolvoHttpTransportOptions;

// A default stop token has no stop source behind it, so calls given this one cannot be cancelled.
const std::stop_token NONE;
const char WALLET[] = "0x1111111111111111111111111111111111111111";

// The seeded balance plus 10 for every completed level that other tests may have credited to the NFT.
void ExpectSeededBalance(const std::string& tokens, long seeded) {
    const long value = std::stol(tokens);
    // With 10258 seeded, 10288 passes as three credited levels, while 10263 fails because its
    // remainder is 5. A balance below the seed fails the first check even when the difference is a
    // multiple of 10.
    EXPECT_GE(value, seeded) << tokens;
    EXPECT_EQ((value - seeded) % 10, 0) << tokens;
}

struct Settings {
    std::string backendHost;
    std::string caFile;
    std::string apiKey;
    std::string admin;
};

// Every key is read with at(), so a missing one throws, as does an unset variable. Called from
// SetUp, that fails the test instead of skipping it.
Settings LoadSettings() {
    const char* path = std::getenv("VEYRA_SETTINGS");
    if (path == nullptr) {
        throw std::runtime_error("VEYRA_SETTINGS is not set: run under the devstack fixture");
    }
    std::ifstream in(path);
    const nlohmann::json json = nlohmann::json::parse(in);
    return Settings{json.at("backendHost").get<std::string>(), json.at("caFile").get<std::string>(),
                    json.at("backendApiKey").get<std::string>(), json.at("admin").at("backend").get<std::string>()};
}

// curl may deliver an answer in several pieces, so each is appended. Returning any other number
// than the bytes received would make curl abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Posts a reset before and after each test, so that faults set by one are not left for the next.
// The console vector gathers the lines of all clients made in a test; GoogleTest builds a new
// fixture object per test, so it starts empty.
class BackendInteropTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = LoadSettings();
        Admin("POST", "/reset");
    }

    void TearDown() override { Admin("POST", "/reset"); }

    // Calls the admin endpoint over HTTPS with the stack's CA; returns the parsed answer.
    nlohmann::json Admin(const char* method, const std::string& path, const nlohmann::json& body = nullptr) {
        CURL* curl = curl_easy_init();
        std::string answer;
        const std::string url = settings.admin + path;
        // A null body becomes an empty string, so a POST without a body still sends an explicit
        // empty one.
        const std::string text = body.is_null() ? std::string() : body.dump();
        curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
        if (std::string(method) == "POST") {
            // curl keeps only the pointer to this text, so the string has to live until the
            // request has been performed.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, text.c_str());
        }
        const CURLcode code = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        // Everything curl allocated is freed by now, so throwing leaks nothing. When no response
        // arrived at all, the message shows status 0.
        if (code != CURLE_OK || status != 200) {
            throw std::runtime_error("admin " + path + " failed: " + std::to_string(status) + " " + answer);
        }
        return nlohmann::json::parse(answer);
    }

    // The optional transport argument receives a raw pointer to an object the client owns, valid
    // only while the client lives. The console callback captures the fixture, so a client must not
    // outlive its test. Leaving withCa false withholds the stack's CA from the transport.
    std::unique_ptr<Service::Client> MakeClient(bool debug = false, int32_t timeoutMs = 30000,
                                                SolvoHttpTransport** transport = nullptr, bool withCa = true) {
        SolvoHttpTransportOptions options;
        options.caFile = withCa ? settings.caFile : std::string();
        options.timeoutMs = timeoutMs;
        options.console = [this](const std::string& line) { console.push_back(line); };
        auto owned = std::make_unique<SolvoHttpTransport>("https://" + settings.backendHost + "/rpc",
                                                          std::vector<SolvoHttpTransport::Header>{}, std::string(),
                                                          debug, std::move(options));
        // The address is taken before ownership moves into the protocol, as the local pointer is
        // empty afterwards.
        if (transport != nullptr) {
            *transport = owned.get();
        }
        return std::make_unique<Service::Client>(std::make_shared<TBinaryProtocol>(std::move(owned)));
    }

    LoginRequest Request() const {
        LoginRequest request;
        request.SetApiKey(settings.apiKey);
        SessionProperties properties;
        properties.SetOs(OS::Android);
        properties.SetSdkVersion("interop");
        properties.SetBuild(7);
        properties.SetInstallTime(1700000000000);
        request.SetProperties(properties);
        return request;
    }

    std::string Session(Service::Client& client) { return client.loginAsync(Request(), NONE).SessionID(); }

    // The backend drops events whose replay id it has already stored, so a repeated id would make
    // a test miss its own event. The generator is static: seeded once per process and advanced by
    // each call.
    static std::string UniqueId(const char* prefix) {
        static std::mt19937_64 random(std::random_device{}());
        return std::string(prefix) + "-" + std::to_string(random());
    }

    Settings settings;
    std::vector<std::string> console;
};

// Walks login, event tracking, balance and rewarding window on one client. The first login carries
// no tokens and so must create a user; the second sends the tokens back and must find that same
// user.
TEST_F(BackendInteropTest, AllFourCalls) {
    auto client = MakeClient();
    const LoginResponse login = client->loginAsync(Request(), NONE);
    EXPECT_FALSE(login.SessionID().empty());
    EXPECT_TRUE(login.isset.newUser);
    EXPECT_TRUE(login.NewUser());
    EXPECT_FALSE(login.VqUserID().empty());
    EXPECT_TRUE(login.isset.serverTime);
    EXPECT_GT(login.ServerTime(), 1600000000000);

    // Logging in again with the kept tokens finds the same user.
    LoginRequest again = Request();
    again.SetVqUserID(login.VqUserID());
    again.SetAuthToken(login.AuthToken());
    again.SetDeviceToken(login.DeviceToken());
    const LoginResponse second = client->loginAsync(again, NONE);
    EXPECT_FALSE(second.NewUser());
    EXPECT_EQ(second.VqUserID(), login.VqUserID());

    AnalyticsEvent event;
    event.SetName("Level_Start");
    event.SetTimestamp(login.ServerTime());
    event.SetData(std::map<std::string, std::string>{{"level", "3"}, {"owner", WALLET}});
    const std::string replayId = UniqueId("interop");
    event.SetReplay_id(replayId);
    event.SetGameSessionID(1234567890123);
    event.SetIsOffline(false);
    // The same event goes twice in one batch to exercise de-duplication. The count below filters
    // by replay id, because the name Level_Start alone could also match other events.
    EXPECT_TRUE(client->trackEventsAsync(second.SessionID(), {event, event}, NONE));
    const nlohmann::json stored = Admin("GET", "/events?name=Level_Start");
    int matches = 0;
    for (const nlohmann::json& e : stored.at("events")) {
        if (e.at("replay_id") == replayId) {
            ++matches;
            EXPECT_EQ(e.at("data").at("level"), "3");
            // The id was set as a number, but the admin answer reports it as text, hence the
            // string comparison.
            EXPECT_EQ(e.at("gameSessionID"), "1234567890123");
        }
    }
    EXPECT_EQ(matches, 1) << "stored once, de-duplicated by replay id";

    const TokenBalance balance = client->getTokenBalanceAsync(second.SessionID(), WALLET, "1", NONE);
    EXPECT_EQ(balance.Ct(), ContractType::KRN);
    ExpectSeededBalance(balance.Tokens(), 10258);
    const RewardingWindow window = client->getRewardingWindowAsync(second.SessionID(), "1", NONE);
    EXPECT_EQ(window.Secs(), 27020);
    // None of the successful calls above may have written a console line.
    EXPECT_TRUE(console.empty());
}

TEST_F(BackendInteropTest, ServiceErrorCarriesCodeMessageAndParams) {
    auto client = MakeClient();
    const std::string session = Session(*client);
    // The injected error has count 1 and is used up by the next call. The same session then works
    // again below, which shows that the code came from the fault and that the client did not
    // repeat the call by itself.
    Admin("POST", "/fail", {{"count", 1}, {"code", 2}, {"message", "session gone"}, {"params", {{"why", "test"}}}});
    try {
        client->getTokenBalanceAsync(session, WALLET, "1", NONE);
        ADD_FAILURE() << "no failure";
    } catch (const ServiceError& e) {
        EXPECT_EQ(e.Code(), ErrorCode::InvalidSession);
        EXPECT_EQ(e.Msg(), "session gone");
        EXPECT_EQ(e.Params(), (std::map<std::string, std::string>{{"why", "test"}}));
        EXPECT_EQ(e.ToString(), "ServiceError(Code: InvalidSession, Msg: session gone, Params: {why: test})");
    }
    ExpectSeededBalance(client->getTokenBalanceAsync(session, WALLET, "1", NONE).Tokens(), 10258); // one call only

    // This time the sessions really are expired, so the same error code comes without an injected
    // failure.
    Admin("POST", "/expire-sessions");
    try {
        client->getRewardingWindowAsync(session, "1", NONE);
        ADD_FAILURE() << "no failure";
    } catch (const ServiceError& e) {
        EXPECT_EQ(e.Code(), ErrorCode::InvalidSession);
    }
    LoginRequest badKey = Request();
    badKey.SetApiKey("not-the-key");
    try {
        client->loginAsync(badKey, NONE);
        ADD_FAILURE() << "no failure";
    } catch (const ServiceError& e) {
        EXPECT_EQ(e.Code(), ErrorCode::InvalidSDKAPIKey);
    }
}

// A reply of the protocol's exception kind must surface as TApplicationException, with the sent
// text as its message, and not as the ServiceError that the service itself declares.
TEST_F(BackendInteropTest, ExceptionReplyRaisesTheApplicationException) {
    auto client = MakeClient();
    Admin("POST", "/exception", {{"count", 1}, {"message", "boom"}});
    try {
        client->loginAsync(Request(), NONE);
        ADD_FAILURE() << "no failure";
    } catch (const TApplicationException& e) {
        EXPECT_EQ(e.Type(), TApplicationException::ExceptionType::InternalError);
        EXPECT_EQ(e.Message(), "boom");
    }
}

TEST_F(BackendInteropTest, ResultWithNoFieldSet) {
    auto client = MakeClient();
    // The login comes before the quirk is set, because a quirk with count 1 would otherwise be
    // spent on the login's answer.
    const std::string session = Session(*client);
    Admin("POST", "/quirk", {{"kind", "empty-result"}, {"count", 1}});
    AnalyticsEvent event;
    event.SetName("Custom");
    event.SetReplay_id(UniqueId("empty"));
    // The answer holds neither a value nor an error. The client must raise MissingResult here and
    // not report the events as refused.
    try {
        client->trackEventsAsync(session, {event}, NONE);
        ADD_FAILURE() << "no failure";
    } catch (const TApplicationException& e) {
        EXPECT_EQ(e.Type(), TApplicationException::ExceptionType::MissingResult);
        EXPECT_EQ(e.Message(), "trackEvents failed: unknown result");
    }
}

TEST_F(BackendInteropTest, UnknownFieldIsSkippedAndMistypedServerTimeLeftUnset) {
    auto client = MakeClient();
    // The login answer carries a field the client does not know. Fields on both sides of the
    // check, such as serverTime and debugPanel, must still be set, and the session must work in a
    // further call.
    Admin("POST", "/quirk", {{"kind", "unknown-field"}, {"count", 1}});
    const LoginResponse withExtra = client->loginAsync(Request(), NONE);
    EXPECT_FALSE(withExtra.SessionID().empty());
    EXPECT_TRUE(withExtra.isset.serverTime);
    EXPECT_TRUE(withExtra.isset.debugPanel);
    EXPECT_EQ(client->getRewardingWindowAsync(withExtra.SessionID(), "1", NONE).Secs(), 27020);

    // Here serverTime arrives with another type than the client expects. The field must be passed
    // over and stay unset while the rest of the answer, such as batchSize, is read as usual.
    Admin("POST", "/quirk", {{"kind", "servertime-i32"}, {"count", 1}});
    const LoginResponse mistyped = client->loginAsync(Request(), NONE);
    EXPECT_FALSE(mistyped.SessionID().empty());
    EXPECT_TRUE(mistyped.isset.batchSize);
    EXPECT_FALSE(mistyped.isset.serverTime);
}

TEST_F(BackendInteropTest, GzipBodyIsReadDecoded) {
    // Switched on without a count and before the login, so both the login and the balance answers
    // are meant to come compressed.
    Admin("POST", "/gzip", {{"on", true}});
    auto client = MakeClient();
    const std::string session = Session(*client);
    ExpectSeededBalance(client->getTokenBalanceAsync(session, WALLET, "2", NONE).Tokens(), 59776);
}

TEST_F(BackendInteropTest, Http500FailsAfterTheDebugReport) {
    // Each case pairs a fault with the last line of the report it must cause. The first sends no
    // b3 value and expects the notice of its absence; the second sends one and expects it repeated
    // word for word.
    const std::pair<nlohmann::json, std::string> cases[] = {
        {{{"count", 1}}, "Response does not have a B3 header."},
        {{{"count", 1}, {"b3", "80f198ee56343ba8-e457b5a2e4d86bd1-1"}}, "B3: 80f198ee56343ba8-e457b5a2e4d86bd1-1"},
    };
    for (const auto& [fault, lastReportLine] : cases) {
        SCOPED_TRACE(lastReportLine);
        // Both cases share the fixture's console, so the first one's lines are cleared before the
        // second counts its own.
        console.clear();
        auto client = MakeClient(true);
        Admin("POST", "/http500", fault);
        try {
            client->loginAsync(Request(), NONE);
            ADD_FAILURE() << "no failure";
        } catch (const TTransportException& e) {
            EXPECT_EQ(e.ExType(), TTransportException::ExceptionType::Unknown);
            EXPECT_EQ(std::string(e.what()).rfind("Couldn't connect to server: ", 0), 0u) << e.what();
        }
        // The debug report comes first and the transport's "[WX] " line second. The size is
        // asserted because the next lines index into the vector.
        ASSERT_EQ(console.size(), 2u);
        EXPECT_EQ(console[0], "A response didn't return with 200.\nRequest: POST\nStatus Code: InternalServerError\n" +
                                  lastReportLine);
        EXPECT_EQ(console[1].rfind("[WX] ", 0), 0u) << console[1];
        EXPECT_FALSE(client->loginAsync(Request(), NONE).SessionID().empty()) << "usable after the failure";
    }
}

TEST_F(BackendInteropTest, ReadBeforeAnyFlushIsNotOpen) {
    // The client owns the transport; this pointer is only borrowed, to read without the request
    // that a service call would send first.
    SolvoHttpTransport* transport = nullptr;
    auto client = MakeClient(false, 30000, &transport);
    uint8_t buffer[4];
    try {
        transport->ReadAsync(buffer, 0, 4, NONE);
        ADD_FAILURE() << "no failure";
    } catch (const TTransportException& e) {
        EXPECT_EQ(e.ExType(), TTransportException::ExceptionType::NotOpen);
        EXPECT_STREQ(e.what(), "No request has been sent");
    }
}

TEST_F(BackendInteropTest, AnswerSlowerThanTheTimeOut) {
    // Wide margins: the follow-up call must finish its TLS handshake inside the time-out on a loaded machine.
    auto client = MakeClient(false, 1000);
    // The answer is held for 4000 ms against a time-out of 1000 ms. Ending within 3500 ms
    // therefore proves that the time-out ended the call and not the late answer.
    Admin("POST", "/delay", {{"ms", 4000}, {"count", 1}});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(client->loginAsync(Request(), NONE), TTransportException);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500));
    ASSERT_EQ(console.size(), 1u);
    // A time-out is logged with the prefix "[EX] ", unlike the failed connections in the other
    // tests, which use "[WX] ".
    EXPECT_EQ(console[0].rfind("[EX] ", 0), 0u) << console[0];
    EXPECT_FALSE(client->loginAsync(Request(), NONE).SessionID().empty());
}

TEST_F(BackendInteropTest, StopDuringTheExchangeAbortsItAtOnce) {
    auto client = MakeClient();
    Admin("POST", "/delay", {{"ms", 3000}, {"count", 1}});
    // Declared before the thread that uses it, so the source still exists when the jthread joins
    // at the end of the scope.
    std::stop_source source;
    std::jthread stopper([&source] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        source.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    try {
        client->loginAsync(Request(), source.get_token());
        ADD_FAILURE() << "no failure";
    } catch (const TTransportException& e) {
        EXPECT_STREQ(e.what(), "The operation was canceled.");
    }
    // The stop comes after about 100 ms and the answer only after 3000 ms, so finishing below 2000
    // ms shows that the stop broke off the exchange.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
}

TEST_F(BackendInteropTest, GarbageAndDroppedConnectionsFailCleanly) {
    auto client = MakeClient();
    // The garbage arrives over a working connection, so decoding fails with a protocol error and
    // not with a transport error.
    Admin("POST", "/garbage", {{"count", 1}});
    EXPECT_THROW(client->loginAsync(Request(), NONE), TProtocolException);
    // On a fresh connection a dropped socket is the caller's failure. (On a kept-alive connection that the
    // peer closed before answering, the HTTP client sends the request once more on a new one.)
    auto fresh = MakeClient();
    Admin("POST", "/drop", {{"count", 1}});
    EXPECT_THROW(fresh->loginAsync(Request(), NONE), TTransportException);
    // The console is shared by both clients, so a single line also shows that the garbage answer
    // logged nothing; the line belongs to the dropped connection.
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0].rfind("[WX] ", 0), 0u) << console[0];
    EXPECT_FALSE(fresh->loginAsync(Request(), NONE).SessionID().empty());
}

TEST_F(BackendInteropTest, CertificateIsVerified) {
    // The last argument withholds the stack's CA, so the server's certificate cannot be verified
    // and the login must fail before any answer is read.
    auto client = MakeClient(false, 30000, nullptr, false);
    try {
        client->loginAsync(Request(), NONE);
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const TTransportException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Couldn't connect to server: ", 0), 0u) << e.what();
    }
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0].rfind("[WX] ", 0), 0u);
}

// Runs solvo-cli with the arguments; returns its exit code, its standard output in out.
int RunCli(const std::string& arguments, std::string& out) {
    // The command goes through the shell, so the arguments must need no quoting. Standard error is
    // merged into the same pipe, which lets the tests check error texts too.
    const std::string command = std::string(SOLVO_CLI_PATH) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    std::array<char, 512> chunk{};
    size_t got = 0;
    // The output is appended to what the string already holds, so callers clear it between runs.
    while ((got = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        out.append(chunk.data(), got);
    }
    // An exit code lies between 0 and 255, so -1 stays distinct and means that the command could
    // not be started or did not exit normally.
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(BackendInteropTest, CommandLineTool) {
    const std::string base = "--host " + settings.backendHost + " --ca " + settings.caFile + " ";
    std::string out;
    ASSERT_EQ(RunCli(base + "login --api-key " + settings.apiKey, out), 0) << out;
    ASSERT_EQ(out.rfind("LoginResponse(SessionID: ", 0), 0u) << out;
    // The session id is the text between this prefix and the first comma:
    // "LoginResponse(SessionID: abc, ..." gives "abc". The assertion above guarantees that the
    // prefix is there.
    const size_t from = std::string("LoginResponse(SessionID: ").size();
    const std::string session = out.substr(from, out.find(',') - from);

    // The expected texts are compared as beginnings. The balance case stops before the amount,
    // which may have grown beyond the seed.
    const std::pair<std::string, std::string> cases[] = {
        {"token-balance --session " + session + " --wallet " + WALLET + " --nft 1",
         "TokenBalance(Ct: KRN, NftID: 1, Tokens: "},
        {"rewarding-window --session " + session + " --nft 1", "RewardingWindow(NftID: 1, Secs: 27020)\n"},
    };
    for (const auto& [arguments, expected] : cases) {
        out.clear();
        EXPECT_EQ(RunCli(base + arguments, out), 0) << out;
        EXPECT_EQ(out.rfind(expected, 0), 0u) << out;
    }
    out.clear();
    EXPECT_EQ(RunCli(base + "track-events --session " + session + " --name Custom_Cli --data a=1 b=2", out), 0) << out;
    EXPECT_NE(out.find("Accepted: True"), std::string::npos) << out;

    // Failures: exit 1 with the error's text form and nothing before it; usage errors exit 2.
    const std::string host = "--host " + settings.backendHost + " ";
    struct Failure {
        std::string arguments;
        int exitCode;
        std::string output; // what the output begins with
    };
    // Exit code 1 covers calls that were attempted and failed: a wrong key, or a server whose
    // certificate cannot be verified. Exit code 2 covers arguments turned down beforehand, so an
    // unreadable CA file gives 2 while leaving the option out gives 1.
    const Failure failures[] = {
        {base + "login --api-key wrong", 1, "ServiceError(Code: InvalidSDKAPIKey"},
        {host + "login --api-key " + settings.apiKey, 1,
         "Solvo.Platform.Thrift.Transport.TTransportException: Couldn't connect to server: "},
        {base, 2, "solvo-cli: no command given\nusage: solvo-cli --host "},
        {base + "rewarding-window --nft 1", 2, "solvo-cli: --session is required\n"},
        {host + "--ca /nonexistent/ca.pem login --api-key k", 2,
         "solvo-cli: cannot read the --ca file: /nonexistent/ca.pem\n"},
        {"login --api-key k", 2, "solvo-cli: --host is required\n"},
        {"--host https://" + settings.backendHost + " login --api-key k", 2,
         "solvo-cli: --host takes HOST[:PORT] without scheme or path, got: https://"},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.arguments);
        out.clear();
        EXPECT_EQ(RunCli(failure.arguments, out), failure.exitCode) << out;
        // As both output streams are merged, matching from position 0 also shows that nothing was
        // printed ahead of the error on either of them.
        EXPECT_EQ(out.rfind(failure.output, 0), 0u) << out;
    }
}

} // namespace
