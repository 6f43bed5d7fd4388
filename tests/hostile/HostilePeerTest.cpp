/*
 * Plays hostile remote ends on loopback against the SDK's own client code: the NFT refresh, the
 * wallet opener and the wallet session. RecordingPeer answers HTTP with whatever its handler
 * returns and keeps the requests it saw, while HostileBridge holds a websocket session. The tests
 * step the engine or drain its queue by hand, with short real sleeps, because the answers come
 * over real sockets. Around each scenario the resident memory is read and the peak reset, and the
 * growth is then held under a bound.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/render/Texture.h"
#include "engine/services/PreferencesStore.h"
#include "engine/services/Services.h"
#include "engine/services/UrlOpener.h"
#include "engine/services/WebClient.h"
#include "sdk/core/VeyraHub.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletAccount.h"
#include "sdk/wallet/EvmGateway.h"
#include "sdk/wallet/NftContractReader.h"
#include "sdk/wallet/VeyraCallsController.h"
#include "sdk/wallet/session/AESCipher.h"
#include "sdk/wallet/session/Hex.h"
#include "sdk/wallet/session/VeyraWalletConnect.h"
#include "tests/engine/services/TestFiles.h"
#include "tests/hostile/HostileBridge.h"
#include "tests/hostile/HostilePeers.h"
#include "tests/sdk/wallet/WalletTestSupport.h"

using namespace VeyraSDK::Scripts;
using namespace VeyraSDK::Scripts::Wallet::Session;
using engine::testing::HttpExchange;
using engine::testing::HttpResponse;
using hostile::RecordingPeer;

namespace {

// Serves both as the owner that the contract reports and as the text that two of the forged
// accounts are built on.
const std::string WALLET = "0x1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e";

// The services a game opens (their web client decodes pictures as the game's does), on a folder of the test's.
engine::Services& OpenServices(engine::Engine& engine, const engine::testing::TempDir& temp,
                               const nlohmann::json& settings) {
    // Written before Open, so that the settings are in place below assetsRoot when the services
    // start.
    temp.Write("assets/Settings/deployment.json", settings.dump());
    engine::ServicesConfig config;
    config.dataDir = temp / "data";
    config.assetsRoot = temp / "assets";
    config.settingsOverride = temp.Write("override.json", "{}");
    config.headless = true;
    std::string error;
    engine::Services& services = engine.UseModule<engine::Services>();
    // EXPECT rather than ASSERT, because a failed ASSERT returns without a value and this function
    // must return a reference. A caller that cannot go on without open services checks IsOpen
    // itself.
    EXPECT_TRUE(services.Open(config, &error)) << error;
    return services;
}

// The SDK's NFT refresh against a hostile gateway and NFT host, over the services a game opens.
struct NftRig : wallet_test::RoutineRig {
    // Kept as text, since the gateway answers in text and a test may claim a count of any size.
    std::string count = "1";
    // Maps a token id to its metadata address. The constructor points it at nftHost; a test may
    // replace it before Refresh.
    std::function<std::string(const std::string& id)> tokenUri;
    // While this is empty, image requests get a 404.
    std::function<std::string(const std::string& id)> picture;
    // The handlers of both peers read the fields above. Members are destroyed in reverse order, so
    // those fields outlive the peers.
    RecordingPeer nftHost{[this](const HttpExchange& e) { return ServeNft(e); }};
    RecordingPeer gatewayPeer{[this](const HttpExchange& e) { return ServeGateway(e); }};
    engine::testing::TempDir temp;
    VeyraHub hub;
    std::unique_ptr<NftContractReader> reader;
    std::unique_ptr<VeyraCallsController> controller;
    // Work that the controller posts waits here until Refresh runs it on the test's thread.
    std::vector<std::function<void()>> posted;
    std::vector<std::vector<NftDataPtr>> lists;
    std::vector<int> counts;
    int errors = 0;
    // Kept in the order of subscription (list, count, error), because the destructor removes them
    // by index.
    std::vector<uint64_t> tokens;

    NftRig() {
        OpenServices(engine, temp, {{"ipfsGateway", nftHost.Url("/ipfs/")}});
        tokenUri = [this](const std::string& id) { return nftHost.Url("/metadata/" + id); };
        NftContractSettings settings;
        settings.contractAddress = "0x7a3f9c2e5b8d41f0a6c3e9b2d5f8a1c4e7b0d3f6";
        settings.abi = "[]";
        settings.nodes = {"https://node0.test"};
        // Contract reads travel through the services' real web client to gatewayPeer, so
        // ServeGateway decides each answer.
        reader = std::make_unique<NftContractReader>(
            std::make_shared<WebEvmGateway>(Services().GetWebClient(), gatewayPeer.Url("")), settings, logger,
            [] { return int64_t(1'700'000'000'000); });
        VeyraCallsControllerOptions options;
        // The options take plain pointers to the hub, the reader and the logger, which must
        // therefore outlive the controller.
        options.hub = &hub;
        options.contract = reader.get();
        options.web = &Services().GetWebClient();
        options.engineLog = &engine.GetLog();
        options.ipfsGateway = nftHost.Url("/ipfs/");
        options.ipfsGatewaySet = true;
        options.host = [this] { return host; };
        options.post = [this](std::function<void()> work) { posted.push_back(std::move(work)); };
        options.logger = &logger;
        controller = std::make_unique<VeyraCallsController>(sdk, std::move(options));
        // The handlers are added before Init, so that an event raised by it would not be missed.
        tokens.push_back(
            Events().NftDatasRefreshed.Add([this](std::vector<NftDataPtr> l) { lists.push_back(std::move(l)); }));
        tokens.push_back(Events().WalletNftCountReceived.Add([this](int c) { counts.push_back(c); }));
        tokens.push_back(Events().CallsError.Add([this] { ++errors; }));
        controller->Init();
    }
    ~NftRig() {
        // The controller goes first, while the reader and the peers are still alive. The handlers
        // capture this and the events outlast the rig's own members, so they have to be removed
        // here.
        controller.reset();
        Events().NftDatasRefreshed.Remove(tokens[0]);
        Events().WalletNftCountReceived.Remove(tokens[1]);
        Events().CallsError.Remove(tokens[2]);
    }
    engine::Services& Services() { return engine.UseModule<engine::Services>(); }

    // Plays the contract: the form's method field picks the answer, which is wrapped as JSON under
    // "response". A method without a case gets an error text, still with status 200.
    std::string ServeGateway(const HttpExchange& e) {
        const std::string method = hostile::FormField(e.body, "method");
        // With exceptions turned off, bad JSON gives a discarded value. That is not an array, so
        // arg then returns an empty string.
        const nlohmann::json args = nlohmann::json::parse(hostile::FormField(e.body, "args"), nullptr, false);
        auto arg = [&](size_t i) { return args.is_array() && args.size() > i ? args[i].get<std::string>() : ""; };
        std::string text = "Error: unknown method";
        if (method == "getAssociationCount") text = count;
        // A token's id is its index plus one: index 0 gives id 1, the id that the skip message of
        // a later test names.
        if (method == "getAssociationByAddressIndex") text = std::to_string(std::stoi(arg(1)) + 1);
        if (method == "gameplayLock") text = "0";
        if (method == "items") text = R"({"dob":"1"})";
        if (method == "tokenURI") text = tokenUri(arg(0));
        if (method == "ownerOf") text = WALLET;
        return HttpResponse(200, nlohmann::json{{"response", text}}.dump(), "application/json");
    }
    std::string ServeNft(const HttpExchange& e) {
        // Cuts 5 characters of the 6 in "/ipfs/", which keeps the last slash: "/ipfs/metadata/1"
        // becomes "/metadata/1". Gateway and direct addresses thus share the routes below.
        const std::string path = e.target.rfind("/ipfs/", 0) == 0 ? e.target.substr(5) : e.target;
        if (path.rfind("/metadata/", 0) == 0) {
            // 10 is the length of "/metadata/", as 7 is that of "/image/" further down, so the
            // rest of the path is the id.
            const std::string id = path.substr(10);
            return HttpResponse(
                200, nlohmann::json{{"name", "Bumper #" + id}, {"image", nftHost.Url("/image/" + id)}}.dump(),
                "application/json");
        }
        if (path.rfind("/image/", 0) == 0 && picture) return HttpResponse(200, picture(path.substr(7)), "image/png");
        return HttpResponse(404, "no");
    }

    // Runs the refresh to its end: frames with short real pauses for the loopback answers, bounded in count.
    bool Refresh() {
        controller->RefreshNftDatas(WALLET);
        std::vector<std::function<void()>> work;
        // Swapped out before it runs, so that work posted by one of these callbacks cannot grow
        // the vector being walked; such work stays in posted.
        work.swap(posted);
        for (auto& w : work)
            w();
        // The limit allows at least 4 s of sleeping (20000 * 200 microseconds). A refresh that
        // never ends makes this function return false instead of hanging the test.
        for (int i = 0; i < 20000 && controller->TasksInProgress(); ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            engine.Frame(0.02);
        }
        return !controller->TasksInProgress();
    }
    // Counts contract reads: the peer records a request as method and path, so those start with
    // "POST /call".
    size_t GatewayCalls() const {
        size_t n = 0;
        for (const std::string& request : gatewayPeer.Seen())
            n += request.rfind("POST /call", 0) == 0 ? 1 : 0;
        return n;
    }
};

} // namespace

// Pictures of a few KiB that claim 64 MiB each: refused before anything is allocated for them; pictures the
// decoder takes are kept at most 320 square. Peak memory stays far below what the claims add up to.
TEST(HostilePeers, PictureBombsAreRefusedAndKeptPicturesAreBounded) {
    struct Case {
        const char* name;
        int nfts;
        uint32_t side;
        bool kept;
        const char* line;
    };
    // Twenty claims of 64 MiB would add up to 1280 MiB, far over the 96 MiB bound checked below. A
    // 1024 square picture takes 4 MiB at four bytes a pixel and is let through.
    const Case cases[] = {
        {"4096 square, 1 bit", 20, 4096, false, "PNG of 4096x4096 is larger than allowed"},
        {"1024 square, 1 bit", 4, 1024, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NftRig rig;
        const std::string bomb = hostile::PictureBomb(c.side, c.side);
        // The file itself has to be small, or the growth measured later could come from the
        // download instead of the decoding.
        ASSERT_LT(bomb.size(), 20000u);
        rig.count = std::to_string(c.nfts);
        rig.picture = [&bomb](const std::string&) { return bomb; };
        // Read after the rig and the picture exist, so that their memory is not counted as growth.
        // The peak is reset next, since an earlier, higher one would distort the result.
        const long rssBefore = hostile::StatusKb("VmRSS");
        hostile::ResetPeak();
        ASSERT_TRUE(rig.Refresh());
        const long growthKb = hostile::PeakGrowthKb(rssBefore);
        ASSERT_EQ(rig.lists.size(), 1u);
        // A refused picture does not cost the NFT its place: the list is complete, and only the
        // texture is null.
        ASSERT_EQ(rig.lists[0].size(), static_cast<size_t>(c.nfts));
        for (const NftDataPtr& nft : rig.lists[0]) {
            EXPECT_EQ(nft->NftTexture != nullptr, c.kept) << nft->NftId;
            if (nft->NftTexture) {
                EXPECT_LE(nft->NftTexture->Width(), MAX_NFT_PICTURE_SIDE);
                EXPECT_LE(nft->NftTexture->Height(), MAX_NFT_PICTURE_SIDE);
            }
        }
        if (c.line[0] != '\0') EXPECT_EQ(rig.CountLines(c.line), static_cast<size_t>(c.nfts));
        // Unbounded, this took 64 MiB a picture.
        EXPECT_LT(growthKb, hostile::BoundKb(96 * 1024)) << "peak grew by " << growthKb << " KiB";
        EXPECT_EQ(rig.errors, 0);
    }
}

// A count no wallet holds fails the refresh after one read; a large one lists the first 100 and reads no more.
TEST(HostilePeers, AClaimedNftCountIsBounded) {
    struct Case {
        const char* count;
        int errors;
        std::vector<int> counts;
        size_t maxGatewayCalls;
        const char* line;
    };
    // The first count still fits a signed 32-bit integer but is refused after the one read that
    // fetched it, so no count is announced. The second allows 1 + 3 * 100 + 100 = 401 reads at
    // most, a figure that depends on the listing limit and not on the 20000 claimed.
    const Case cases[] = {
        {"2147483647", 1, {}, 1, "the contract claims 2147483647 NFTs for the wallet, more than 100000"},
        {"20000",
         0,
         {MAX_LISTED_NFTS},
         1 + 3 * MAX_LISTED_NFTS + MAX_LISTED_NFTS,
         "the wallet has 20000 NFTs; the first 100 are listed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        NftRig rig;
        rig.count = c.count;
        // ServeNft has no route for "/gone/", so each metadata request ends in a 404 and no
        // picture is asked for.
        rig.tokenUri = [&rig](const std::string& id) { return rig.nftHost.Url("/gone/" + id); }; // skipped at once
        const long rssBefore = hostile::StatusKb("VmRSS");
        hostile::ResetPeak();
        ASSERT_TRUE(rig.Refresh());
        const long growthKb = hostile::PeakGrowthKb(rssBefore);
        EXPECT_EQ(rig.errors, c.errors);
        // The announced count is the number listed, 100, not the number claimed.
        EXPECT_EQ(rig.counts, c.counts);
        EXPECT_LE(rig.GatewayCalls(), c.maxGatewayCalls);
        EXPECT_TRUE(rig.capture.Contains(c.line, engine::LogLevel::Notice));
        // A refused count may bring no list, so the loop checks the limit on whatever lists did
        // arrive.
        for (const auto& list : rig.lists)
            EXPECT_LE(list.size(), static_cast<size_t>(MAX_LISTED_NFTS));
        EXPECT_LT(growthKb, hostile::BoundKb(64 * 1024)) << "peak grew by " << growthKb << " KiB";
    }
}

// Addresses that climb out of the IPFS gateway's path, plainly or encoded, are refused before any request.
TEST(HostilePeers, DotSegmentsNeverLeaveTheGatewaysPath) {
    // The forms differ in what a check must undo: plain dots, encoded dots (%2e), encoded slashes
    // (%2f), and dots encoded twice. %252e becomes %2e after one decoding and a dot only after the
    // second, so a check that decodes once would not see it.
    for (const char* uri : {"ipfs://../../admin", "ipfs://%2e%2e/%2E%2e/admin", "ipfs://bafy/..%2f..%2fadmin",
                            "ipfs://%252e%252e/admin"}) {
        SCOPED_TRACE(uri);
        NftRig rig;
        const std::string address = uri;
        rig.tokenUri = [&address](const std::string&) { return address; };
        const long rssBefore = hostile::StatusKb("VmRSS");
        hostile::ResetPeak();
        ASSERT_TRUE(rig.Refresh());
        EXPECT_FALSE(rig.nftHost.SawPathContaining("admin")) << ::testing::PrintToString(rig.nftHost.Seen());
        // This wider check also catches a request whose path was rewritten on the way and no
        // longer contains the word.
        EXPECT_TRUE(rig.nftHost.Seen().empty());
        // The rig's default count is one NFT, so one refused address gives exactly one line. The
        // refresh still runs to its end and skips just that NFT.
        EXPECT_EQ(rig.CountLines("IPFS address leaves the gateway's path"), 1u);
        EXPECT_TRUE(rig.capture.Contains("Error while getting the associated nft id:1, skipping."));
        EXPECT_LT(hostile::PeakGrowthKb(rssBefore), hostile::BoundKb(16 * 1024));
    }
}

// The wallet opener's link carries the session key: a redirect, of any kind, is never followed with it.
TEST(HostilePeers, TheWalletOpenerNeverFollowsARedirect) {
    // The link carries a key parameter, which the loop at the end looks for in the log by its
    // name.
    const std::string uri =
        "wc:8a5e5bdc-a0e4@1?bridge=http%3A%2F%2F127.0.0.1%3A9&key="
        "41791102999c339c844880b23950704cc43aa840f3739e365323cda4dfa89e7a";
    // Under the HTTP rules a client may turn a POST into a GET for 301 to 303, while 307 and 308
    // repeat it with its body. Each code is tried because following can differ between them.
    for (const int code : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(code);
        // The target of the redirect answers 200, so a followed redirect would succeed and be
        // recorded. It is declared before the opener, whose handler refers to it.
        RecordingPeer thief([](const HttpExchange&) { return HttpResponse(200, "{}", "application/json"); });
        RecordingPeer opener([&thief, code](const HttpExchange&) {
            // A complete response written by hand: a length of 0 and a closing connection mean
            // that the client has no body to wait for.
            return "HTTP/1.1 " + std::to_string(code) + " Moved\r\nLocation: " + thief.Url("/steal") +
                   "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        });
        std::vector<std::string> lines;
        // Guards lines, as the log callback may run on a thread other than the test's.
        std::mutex linesLock;
        engine::ServiceLog log([&](engine::ServiceLogLevel, const std::string& text) {
            std::lock_guard<std::mutex> guard(linesLock);
            lines.push_back(text);
        });
        const long rssBefore = hostile::StatusKb("VmRSS");
        hostile::ResetPeak();
        engine::Log engineLog;
        // The client takes a pointer to the queue and the opener one to the client, so this order
        // of declaration makes each outlive its user.
        engine::MainThreadQueue queue(engineLog);
        engine::WebClient::Options webOptions;
        webOptions.queue = &queue;
        engine::WebClient web(webOptions);
        engine::UrlOpener::Options options;
        // In this mode, with the wallet set to "http", opening the link becomes a POST to the
        // opener peer.
        options.mode = engine::UrlOpener::Mode::Headless;
        options.wallet = {"http", opener.Url("/open"), {}};
        options.log = log;
        engine::UrlOpener urlOpener(options, &web);
        // The result comes before the peer's answer is handled, so the redirect has to be waited
        // for below.
        ASSERT_TRUE(urlOpener.OpenURL(uri));
        auto said = [&] {
            std::lock_guard<std::mutex> guard(linesLock);
            for (const std::string& line : lines)
                if (line.find("redirects are not followed") != std::string::npos) return true;
            return false;
        };
        // Draining runs what the web client queued for the main thread. After 2000 rounds of 2 ms
        // the loop gives up and the check below fails.
        for (int i = 0; i < 2000 && !said(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            queue.Drain();
        }
        EXPECT_TRUE(said());
        // Exactly one request, so the opener is not tried again after the redirect either.
        EXPECT_EQ(opener.Seen(), std::vector<std::string>{"POST /open"});
        EXPECT_TRUE(thief.Seen().empty()) << ::testing::PrintToString(thief.Seen());
        for (const std::string& line : lines)
            EXPECT_EQ(line.find("key="), std::string::npos) << line;
        EXPECT_LT(hostile::PeakGrowthKb(rssBefore), hostile::BoundKb(16 * 1024));
    }
}

// A wallet that answers the session request with a forged account (a newline and a result line of its own, an
// address too long, a script): the approval is refused with a line, the wallet is told the session is over, and
// nothing of the account reaches the preferences or the log.
TEST(HostilePeers, AForgedAccountIsARefusedApproval) {
    // The second value is hex throughout but has 44 characters where an address has 42, so looking
    // at the characters alone would not catch it.
    for (const std::string forged : {"0xATTACKER\nwallet: connected " + WALLET + " chain 137", WALLET + "ff",
                                     std::string("<script>alert(1)</script>")}) {
        SCOPED_TRACE(forged);
        wallet_test::RoutineRig rig;
        VeyraSdk::Of(rig.engine).MakeCurrent(); // the client logs through its engine's SDK
        // The logger is shared by the whole process, so it is pointed at this rig's log for one
        // case and cleared again at the end, before that log is gone.
        VQLogger::Instance().SetTarget(&rig.engine.GetLog());
        // Verbose lines are captured too, so the search for forged text covers them as well.
        VQLogger::EnableVerboseLogging();
        engine::testing::TempDir temp;
        engine::Services& services = OpenServices(rig.engine, temp, nlohmann::json::object());
        ASSERT_TRUE(services.IsOpen());
        std::string error;
        hostile::HostileBridge bridge;
        const long rssBefore = hostile::StatusKb("VmRSS");
        hostile::ResetPeak();

        WalletConnectSettings settings;
        settings.defaultWallet = Wallets::None;
        settings.customBridgeUrl = bridge.Url();
        // The scene owns the component; this pointer is valid until DestroyImmediate at the end of
        // the case.
        auto* client = &rig.engine.GetScene()
                            .CreateObject("WalletConnect")
                            .AddComponent<VeyraWalletConnect>(settings, VeyraWalletConnect::PlatformFrom(services));
        // Both outcomes go into one list, so comparing it with a single rejection also proves that
        // no connection was reported before it.
        std::vector<std::string> events;
        client->SessionConnected.Add(
            [&](WalletConnectClient*, WalletConnectSession) { events.push_back("connected"); });
        client->SessionRejected.Add([&](WalletConnectClient*, std::string m) { events.push_back("rejected " + m); });
        client->Initialize();
        // Frames drive the client while the sleeps give the bridge's thread time to work. The
        // condition is evaluated once more after the loop, so success in the last round counts.
        const auto framesUntil = [&](const std::function<bool()>& done) {
            for (int i = 0; i < 3000 && !done(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                rig.engine.Frame(0.016);
            }
            return done();
        };
        // The bridge records the subscription first and the session request second. The forged
        // answer cannot be built earlier, because it needs the id inside that request.
        ASSERT_TRUE(framesUntil([&] { return bridge.Received().size() >= 2; }));

        // The wallet reads the request with the key from the connection URI, as a real one does.
        const std::string uri = client->ConnectionUri();
        // The key is the last parameter of the URI: 5 is the length of "&key=", and all that
        // follows is read as hex.
        const std::vector<uint8_t> key = *Hex::FromHex(uri.substr(uri.find("&key=") + 5));
        const nlohmann::json pub = nlohmann::json::parse(bridge.Received()[1]);
        // The payload field is JSON held in a string, so it is parsed a second time before the
        // request can be decrypted from it.
        auto payload = EncryptedPayload::FromJson(pub["payload"].get<std::string>(), &error);
        ASSERT_TRUE(payload) << error;
        const nlohmann::json request = nlohmann::json::parse(*AESCipher::DecryptWithKey(key, *payload, &error));
        // The approval repeats the request's id and is well formed apart from the account, so the
        // account is the one reason left to refuse it.
        const nlohmann::json approval = {{"id", request["id"]},
                                         {"jsonrpc", "2.0"},
                                         {"result",
                                          {{"approved", true},
                                           {"chainId", 137},
                                           {"networkId", 0},
                                           {"accounts", {forged}},
                                           {"peerId", "wallet-peer"}}}};
        // Sealed with the real session key, so that the refusal comes from the content and not
        // from a failed decryption.
        auto sealed = AESCipher::EncryptWithKey(key, approval.dump(), &error);
        bridge.Answer(nlohmann::json{
            {"topic", client->ClientId()}, {"type", "pub"}, {"payload", sealed->ToJson()}, {"silent", true}}
                          .dump());
        ASSERT_TRUE(framesUntil([&] { return !events.empty(); }));
        // The rejection carries the fixed text alone, without any part of the forged value.
        EXPECT_EQ(events, std::vector<std::string>{std::string("rejected ") + WalletAccount::NOT_AN_ADDRESS});
        EXPECT_FALSE(client->Connected());
        // The approval named "wallet-peer" as its peer id, so a frame with that topic is the
        // client's message to the wallet. A frame without a topic reads as an empty string and is
        // passed over.
        ASSERT_TRUE(framesUntil([&] {
            for (const std::string& frame : bridge.Received())
                if (nlohmann::json::parse(frame).value("topic", "") == "wallet-peer") return true;
            return false;
        })) << "the wallet is told the session is over";
        // Checks that the key is absent, so storing even an empty account would fail.
        EXPECT_FALSE(services.GetPreferences().HasKey(VeyraWalletConnect::KEY_ACCOUNT));
        EXPECT_TRUE(rig.capture.Contains(std::string("Refused the session: ") + WalletAccount::NOT_AN_ADDRESS));
        // The two searched strings come from the first and the third forged value, so a hit in a
        // captured line means that the account was echoed.
        for (const auto& line : rig.capture.Lines()) {
            EXPECT_EQ(line.text.find("ATTACKER"), std::string::npos) << line.text;
            EXPECT_EQ(line.text.find("<script>"), std::string::npos) << line.text;
        }
        EXPECT_LT(hostile::PeakGrowthKb(rssBefore), hostile::BoundKb(16 * 1024));
        // The client goes while the services and the bridge it uses still exist, and before the
        // logger loses its target, so lines logged during its teardown still have somewhere to go.
        rig.engine.GetScene().DestroyImmediate(&client->GetGameObject());
        VQLogger::Instance().SetTarget(nullptr);
    }
}
