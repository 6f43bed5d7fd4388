// The services against the dev stack's peers: its settings file, its CA, the cloud stand-in,
// the NFT host's pictures and the reference wallet's opener endpoint.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/services/CloudAnalyticsClient.h"
#include "engine/services/DeploymentSettings.h"
#include "engine/services/RemoteConfigClient.h"
#include "engine/services/UrlOpener.h"
#include "engine/services/WebClient.h"

using namespace engine;

namespace {

// Gives each test the stack's settings and a web client that trusts the stack's CA. Requests
// finish in the background, so tests wait through PumpUntil, which also drains the queue that the
// client hands its callbacks to. Without the settings variable the tests are skipped rather than
// failed.
class ServicesInteropTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* file = std::getenv(DeploymentSettings::OVERRIDE_ENV);
        // A variable that is set but empty counts as not set. Skipping in SetUp also keeps the
        // test body from running with no web client.
        if (file == nullptr || file[0] == '\0') {
            GTEST_SKIP() << "VEYRA_SETTINGS is not set: run under the devstack fixture";
        }
        std::string error;
        auto loaded = DeploymentSettings::Load("app/assets/Settings/deployment.json", file, &error);
        ASSERT_TRUE(loaded) << error;
        settings = std::move(*loaded);
        WebClient::Options options;
        options.caFile = settings.CaFile();
        // Callbacks go through this queue and run on the test's thread during Drain, so test code
        // needs no locks, but a callback will not come while nothing drains.
        options.queue = &queue;
        web = std::make_unique<WebClient>(options);
    }

    // Tests the condition before the deadline, so one that already holds returns at once.
    // Otherwise it sleeps 5 ms, drains and tries again, and gives up with false after about 15
    // seconds.
    template <typename Condition> bool PumpUntil(Condition condition) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            queue.Drain();
        }
        return true;
    }

    // A timeout is recorded as a failure but the request is still returned, so callers have to
    // check the outcome themselves.
    std::shared_ptr<WebRequest> Finish(std::shared_ptr<WebRequest> request) {
        EXPECT_TRUE(PumpUntil([&] { return request->IsDone(); }));
        return request;
    }

    // Sends a command to a peer's admin address, for example to arm a fault or reset its state. A
    // reply that is not JSON gives a discarded value instead of an exception.
    nlohmann::json Admin(const std::string& service, const std::string& command, const nlohmann::json& body) {
        const auto request =
            Finish(web->Post(settings.Admin(service) + "/" + command, body.dump(), "application/json"));
        EXPECT_TRUE(request->Succeeded()) << command << ": " << request->Error() << " " << request->Text();
        return nlohmann::json::parse(request->Text(), nullptr, false);
    }

    // The order of these members matters: the queue refers to the log and the web client to the
    // queue. Members are destroyed in reverse, so the client goes first, while what it uses still
    // exists.
    DeploymentSettings settings;
    Log log{false};
    MainThreadQueue queue{log};
    std::unique_ptr<WebClient> web;
};

} // namespace

TEST_F(ServicesInteropTest, SettingsOfTheStackAreComplete) {
    EXPECT_FALSE(settings.BackendHost().empty());
    EXPECT_EQ(settings.NodeList().size(), 6u);
    EXPECT_FALSE(settings.NftContractAbi().empty());
    EXPECT_EQ(settings.WalletOpener().kind, "http");
    EXPECT_FALSE(settings.AdGameId("android").empty());
}

TEST_F(ServicesInteropTest, BackendTlsNeedsTheStackCa) {
    const std::string stats = "https://" + settings.BackendHost() + "/admin/stats";
    const auto trusted = Finish(web->Get(stats));
    EXPECT_TRUE(trusted->Succeeded()) << trusted->Error();
    // On a reply that could not be parsed, contains() returns false, so bad JSON fails this check
    // without throwing.
    EXPECT_TRUE(nlohmann::json::parse(trusted->Text(), nullptr, false).contains("calls"));

    // The same address through a client that was not given the CA file. The TLS handshake has to
    // fail, which shows as a connection error and not as an HTTP status.
    WebClient untrusting({});
    const auto refused = untrusting.Get(stats);
    ASSERT_TRUE(PumpUntil([&] { return refused->IsDone(); }));
    EXPECT_EQ(refused->Result(), WebResult::ConnectionError);
}

TEST_F(ServicesInteropTest, PicturesOfTheNftHostDecode) {
    const std::string url = settings.NftHost() + "/image/7.png";
    const auto picture = Finish(web->GetTexture(url));
    ASSERT_TRUE(picture->Succeeded()) << picture->Error();
    ASSERT_NE(picture->Picture(), nullptr);
    EXPECT_GT(picture->Picture()->width, 0);

    // The host's corrupt pictures give errors, not pictures.
    for (const char* kind : {"scrambled", "truncated", "huge"}) {
        // Armed again before each fetch. The URL is the one that decoded correctly above, so a
        // picture kept from that fetch would be noticed here.
        Admin("nft", "fault", {{"token", "7"}, {"target", "image"}, {"corrupt", kind}, {"count", 1}});
        const auto corrupt = Finish(web->GetTexture(url));
        EXPECT_EQ(corrupt->Result(), WebResult::DataProcessingError) << kind << ": " << corrupt->Error();
        EXPECT_EQ(corrupt->Picture(), nullptr) << kind;
    }
    // The host keeps running after this test, so a fault left armed could spoil the pictures of a
    // later one.
    Admin("nft", "reset", nlohmann::json::object());
}

TEST_F(ServicesInteropTest, CloudAnalyticsReachTheCollector) {
    // The collector keeps events from earlier runs, so the name carries a number taken from the
    // clock. Without it the count of 2 below could include old events.
    const std::string name =
        "Services_Interop_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000007);
    CloudAnalyticsClient::Options options;
    options.analyticsUrl = settings.CloudAnalyticsUrl();
    options.appInstanceId = "services-interop";
    options.clock = [] { return int64_t{1700000000123}; };
    CloudAnalyticsClient cloud(options, *web);
    cloud.SetUserId("user-interop");
    cloud.SetUserProperty("veyra_version", "0.1.1");
    cloud.LogEvent(name, {{"level", std::string("4")}, {"session_length", int64_t{10000}}});
    cloud.LogEvent(name);
    // LogEvent only collects; Flush sends what is waiting, and the loop below waits until no
    // request is in flight.
    cloud.Flush();
    ASSERT_TRUE(PumpUntil([&] { return !cloud.InFlight(); }));
    EXPECT_EQ(cloud.Accepted(), 2u);

    const auto stored = Finish(web->Get(settings.CloudAnalyticsUrl() + "/events?name=" + name));
    const nlohmann::json events = nlohmann::json::parse(stored->Text(), nullptr, false)["events"];
    ASSERT_EQ(events.size(), 2u) << stored->Text();
    // The parameters keep their types on the way: the int64 comes back as a number, and the text
    // "4" stays a text.
    EXPECT_EQ(events[0]["params"]["session_length"], 10000) << events[0];
    EXPECT_EQ(events[0]["params"]["level"], "4") << events[0];
}

TEST_F(ServicesInteropTest, RemoteConfigFollowsTheService) {
    RemoteConfigClient::Options options;
    options.url = settings.RemoteConfigUrl();
    RemoteConfigClient config(options, *web);
    // The default is the opposite of what the service is told to answer, so reading false later
    // cannot be the default showing through.
    config.SetDefaults({{"veyraActive", true}});
    Admin("cloud", "remote-config", {{"veyraActive", false}});
    std::optional<bool> fetched;
    config.Fetch([&](bool ok) { fetched = ok; });
    ASSERT_TRUE(PumpUntil([&] { return fetched.has_value(); }));
    // Comes before the check of the outcome, because a failed ASSERT leaves the test and the
    // changed value would stay in the service.
    Admin("cloud", "reset", nlohmann::json::object());
    ASSERT_TRUE(*fetched);
    // Fetched values take effect only on activation; until then reads would still give the
    // default.
    config.Activate();
    EXPECT_FALSE(config.GetValue("veyraActive").BooleanValue());
    EXPECT_EQ(config.GetValue("veyraActive").Source(), ConfigValueSource::Remote);
    // Neither the defaults set here nor the admin command names this key, so the 3 has to come
    // from the service's own values.
    EXPECT_EQ(config.GetValue("NumberPlaysBeforeInterstitials").LongValue(), 3);
}

TEST_F(ServicesInteropTest, WalletLinksReachTheReferenceWallet) {
    std::string bridge = settings.BridgeAddress();
    bridge.replace(0, 2, "http"); // the URI names the bridge in its http form
    std::string encoded;
    // Percent-encodes all but the unreserved characters, so the address cannot break up the query
    // around it. For example ':' is 0x3A: the high half 3 and the low half 10 give "%3A". The type
    // has to be unsigned, as a negative char would be invalid for isalnum and as an index into
    // HEX.
    for (const unsigned char c : bridge) {
        static const char HEX[] = "0123456789ABCDEF";
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += HEX[c >> 4];
            encoded += HEX[c & 15];
        }
    }
    const std::string topic = "0f6b2d3c-4a5e-4f60-8b7c-9d0e1f2a3b4c";
    const std::string uri = "wc:" + topic + "@1?bridge=" + encoded + "&key=" + std::string(64, 'a');
    std::string logged;
    UrlOpener::Options options;
    options.mode = UrlOpener::Mode::Headless;
    options.wallet = settings.WalletOpener();
    options.log = ServiceLog([&](ServiceLogLevel, const std::string& text) { logged += text + "\n"; });
    UrlOpener opener(options, web.get());
    ASSERT_TRUE(opener.OpenURL(uri));

    bool seen = false;
    // Opening only hands the link over, so the wallet's state is asked for again and again until
    // the link shows up. The inner wait does not drain the queue and relies on IsDone turning true
    // without it.
    ASSERT_TRUE(PumpUntil([&] {
        const auto state = web->Get(settings.Admin("wallet") + "/state");
        while (!state->IsDone()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const nlohmann::json body = nlohmann::json::parse(state->Text(), nullptr, false);
        for (const auto& entry : body.value("opened", nlohmann::json::array())) {
            // Looks for the topic alone, which is enough to tell this link from others and does
            // not depend on how the wallet writes the URI.
            seen = seen || entry.value("uri", "").find(topic) != std::string::npos;
        }
        return seen;
    }));
    EXPECT_EQ(logged.find("wallet did not take"), std::string::npos) << logged;
    Admin("wallet", "reset", nlohmann::json::object());
}
