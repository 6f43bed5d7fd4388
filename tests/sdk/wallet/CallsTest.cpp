/*
 * Runs the wallet's calls controller against a fake contract gateway and a local HTTP server, both
 * answering from one list of tokens, and checks the events, log lines and contract calls of each
 * refresh. A refresh is asked for directly or by a hub event, waits in the posted list until
 * RunPosted() starts it, and then advances with the engine's frames. Its results come back as
 * events that the rig collects in lists, counts and errors. Tests fill the tokens before the
 * refresh starts, and some hold the gateway to stop a refresh halfway.
 */
#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "engine/render/Texture.h"
#include "engine/services/WebClient.h"
#include "sdk/core/VeyraHub.h"
#include "sdk/wallet/NftContractReader.h"
#include "sdk/wallet/VeyraCallsController.h"
#include "tests/engine/services/LocalHttpServer.h"
#include "tests/sdk/wallet/WalletTestSupport.h"

using namespace wallet_test;
using engine::testing::HttpExchange;
using engine::testing::HttpResponse;
using engine::testing::LocalHttpServer;

namespace {

const std::string WALLET = "0x1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e";
// The contract reader gets this as its clock, so a token's age is exact and does not depend on
// when the test runs.
constexpr int64_t NOW_MS = 1'700'000'000'000;

// A chain of tokens, the NFT host that serves their documents and pictures, and the controller over both.
struct CallsRig : RoutineRig {
    // With its defaults a token is listed: it was born in 1970, long past its lock, and has a good
    // document and picture. Naming an id is therefore enough, and a test spells out just what is
    // wrong.
    struct Token {
        std::string id;
        int64_t dob = 1;          // Unix ms; NOW_MS means born just now
        int metadataStatus = 200; // of the document
        std::string document;     // empty: a good one
        bool brokenPicture = false;
    };
    // The order is the contract's index order, and the resulting list keeps it.
    std::vector<Token> tokens;
    // When not empty, this text is the answer to the count call in place of the number of tokens.
    std::string countOverride;
    const std::string png =
        ReadFile(std::string(VEYRA_SOURCE_ROOT) + "/fuzz/corpus/engine_services_picture/rgba_2x2.png");
    // Serve() reads the tokens and the picture. The server is declared after them, so it is
    // destroyed before them.
    LocalHttpServer nftHost{[this](const HttpExchange& e) { return Serve(e); }, false};
    engine::WebClient web{engine::WebClient::Options{}};
    std::shared_ptr<FakeGateway> gateway;
    std::unique_ptr<NftContractReader> reader;
    VeyraHub hub;
    // Work the controller has posted stays here until RunPosted(), which lets a test act between
    // the request and the routine's start.
    std::vector<std::function<void()>> posted;
    std::unique_ptr<VeyraCallsController> controller;

    std::vector<std::vector<NftDataPtr>> lists;
    std::vector<int> counts;
    int errors = 0;
    engine::Event<std::vector<NftDataPtr>>::Token listToken;
    engine::Event<int>::Token countToken;
    engine::Event<>::Token errorToken;

    CallsRig() {
        gateway = std::make_shared<FakeGateway>([this](const EvmCallForm& form) { return Answer(form); });
        NftContractSettings settings;
        settings.contractAddress = "0x7a3f9c2e5b8d41f0a6c3e9b2d5f8a1c4e7b0d3f6";
        settings.abi = "[]";
        settings.nodes = {"https://node0.test", "https://node1.test"};
        reader = std::make_unique<NftContractReader>(gateway, settings, logger, [] { return NOW_MS; });
        VeyraCallsControllerOptions options;
        options.hub = &hub;
        options.contract = reader.get();
        options.web = &web;
        options.engineLog = &engine.GetLog();
        // The gateway is the same local server under another path, so ipfs addresses also end up
        // in Serve().
        options.ipfsGateway = Base() + "/ipfs/";
        options.ipfsGatewaySet = true;
        options.host = [this] { return host; };
        options.post = [this](std::function<void()> work) { posted.push_back(std::move(work)); };
        options.logger = &logger;
        // The options carry plain pointers to the hub, the reader, the web client and the logs, so
        // all of these must outlive the controller.
        controller = std::make_unique<VeyraCallsController>(sdk, std::move(options));
        listToken = Events().NftDatasRefreshed.Add([this](std::vector<NftDataPtr> l) { lists.push_back(l); });
        countToken = Events().WalletNftCountReceived.Add([this](int c) { counts.push_back(c); });
        errorToken = Events().CallsError.Add([this] { ++errors; });
        // The listeners above are added first, so they are in place before the controller can
        // raise anything.
        controller->Init();
    }
    ~CallsRig() {
        // The controller goes first, while everything it points to still exists. The listeners
        // write into this rig, so they are removed before its members go.
        controller.reset();
        Events().NftDatasRefreshed.Remove(listToken);
        Events().WalletNftCountReceived.Remove(countToken);
        Events().CallsError.Remove(errorToken);
    }

    std::string Base() const { return nftHost.Url(""); }

    std::string Answer(const EvmCallForm& form) {
        // Arguments arrive as JSON text. A call without any has an empty text or a pair of quotes,
        // and an empty text would make the parser throw.
        const nlohmann::json args =
            form.args.empty() || form.args == "\"\"" ? nlohmann::json() : nlohmann::json::parse(form.args);
        auto token = [&](const std::string& id) -> const Token* {
            for (const Token& t : tokens)
                if (t.id == id) return &t;
            return nullptr;
        };
        if (form.method == "getAssociationCount")
            return countOverride.empty() ? std::to_string(tokens.size()) : countOverride;
        // The second argument is the index, sent as a string: with tokens 101, 42 and 7, index "2"
        // gives 7.
        if (form.method == "getAssociationByAddressIndex") return tokens.at(std::stoul(args[1].get<std::string>())).id;
        if (form.method == "gameplayLock") return "86400";
        const std::string id = args[0].get<std::string>();
        // The birth time is a string inside the JSON, not a number.
        if (form.method == "items") return "{\"dob\":\"" + std::to_string(token(id)->dob) + "\"}";
        if (form.method == "tokenURI") return Base() + "/metadata/" + id;
        if (form.method == "ownerOf") return "0xowner" + id;
        // The gateway reports an error as ordinary answer text, in the same form as the count that
        // is not a number further down.
        return "Error: unknown method";
    }

    std::optional<std::string> Serve(const HttpExchange& e) {
        // Five characters are cut, so the slash after the prefix stays: /ipfs/image/3.png becomes
        // /image/3.png.
        const std::string path = e.target.rfind("/ipfs/", 0) == 0 ? e.target.substr(5) : e.target;
        for (const Token& t : tokens) {
            if (path == "/metadata/" + t.id) {
                if (t.metadataStatus != 200) return HttpResponse(t.metadataStatus, "no such token");
                // The good document writes Description with a capital and gives the attribute's
                // value as a number; the listing test expects both to be read, the value as the
                // text 7.
                const std::string doc = !t.document.empty()
                                            ? t.document
                                            : "{\"name\":\"Bumper #" + t.id + "\",\"Description\":\"d\",\"image\":\"" +
                                                  Base() + "/image/" + t.id +
                                                  ".png\",\"attributes\":[{\"trait_type\":\"Dash\",\"value\":7}]}";
                return HttpResponse(200, doc, "application/json");
            }
            if (path == "/image/" + t.id + ".png") {
                // The first 40 bytes cover the PNG signature (8) and the header chunk (25) but no
                // complete picture, so the download succeeds and the decoding fails.
                return HttpResponse(200, t.brokenPicture ? png.substr(0, 40) : png, "image/png");
            }
        }
        return HttpResponse(404, "not found");
    }

    void RunPosted() {
        std::vector<std::function<void()>> work;
        // The list is swapped out before it is run, so work posted by that work waits for the next
        // call and cannot disturb the loop.
        work.swap(posted);
        for (auto& w : work)
            w();
    }
    // Starts a refresh and runs frames (with short real pauses for the downloads) until it has ended.
    bool Refresh(const std::string& wallet = WALLET) {
        // True means that the refresh has ended, be it with a list, an error or a cancellation;
        // the caller checks which.
        controller->RefreshNftDatas(wallet);
        RunPosted();
        return Settle();
    }
    bool Settle() {
        // Each round sleeps 1 ms of real time for the downloads and gives the routine a frame of
        // 0.02 s. After 3000 rounds a stuck refresh is reported as false, so the test fails and
        // does not hang.
        for (int i = 0; i < 3000 && controller->TasksInProgress(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            engine.Frame(0.02);
        }
        return !controller->TasksInProgress();
    }
};

} // namespace

TEST(VeyraCallsController, AnEmptyWalletGivesItsCountAndNoList) {
    CallsRig rig;
    ASSERT_TRUE(rig.Refresh());
    EXPECT_EQ(rig.counts, std::vector<int>{0});
    EXPECT_TRUE(rig.capture.Contains("[VeyraSDK] Wallet:" + WALLET + " Has 0 Amount Of NFTs"));
    EXPECT_TRUE(rig.capture.Contains("[VeyraSDK] Cancellation disposed"));
    // No list event is raised at all, not one with an empty list, so listeners learn of an empty
    // wallet from the count.
    EXPECT_TRUE(rig.lists.empty());
    EXPECT_EQ(rig.errors, 0);
    EXPECT_EQ(rig.gateway->Methods(), std::vector<std::string>{"getAssociationCount"});
}

TEST(VeyraCallsController, ListsTheTokensPastTheirLockWithMetadataPictureAndOwner) {
    CallsRig rig;
    // Token 42 is 3,600 seconds old and the lock is 86,400, so it is left out. The count still
    // says 3, because it is reported before the locks are looked at.
    rig.tokens = {{"101"}, {"42", NOW_MS - 3600 * 1000}, {"7"}};
    ASSERT_TRUE(rig.Refresh());
    EXPECT_EQ(rig.counts, std::vector<int>{3});
    EXPECT_EQ(rig.CountLines("Not Enough Time Has Passed Since Nft Born. Nft Id:42"), 1u);
    // The list comes once, complete, and not token by token.
    ASSERT_EQ(rig.lists.size(), 1u);
    const std::vector<NftDataPtr>& list = rig.lists[0];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->NftId, "101");
    EXPECT_EQ(list[1]->NftId, "7");
    EXPECT_EQ(list[0]->Name, "Bumper #101");
    EXPECT_EQ(list[0]->Description, "d");
    EXPECT_EQ(list[0]->OwnerAddress, "0xowner101");
    ASSERT_EQ(list[0]->Attributes.size(), 1u);
    EXPECT_EQ(list[0]->Attributes[0].Trait_Type, "Dash");
    EXPECT_EQ(list[0]->Attributes[0].Value, "7");
    ASSERT_TRUE(list[0]->NftTexture);
    EXPECT_EQ(list[0]->NftTexture->Width(), 2);
    EXPECT_TRUE(rig.capture.Contains("[VeyraSDK] ownerOfNftId:7 is 0xowner7"));
    // 1 + 3n reads before any download, then the URIs, then the owners.
    const std::vector<std::string> expected = {"getAssociationCount",
                                               "getAssociationByAddressIndex",
                                               "gameplayLock",
                                               "items",
                                               "getAssociationByAddressIndex",
                                               "gameplayLock",
                                               "items",
                                               "getAssociationByAddressIndex",
                                               "gameplayLock",
                                               "items",
                                               "tokenURI",
                                               "tokenURI",
                                               "ownerOf",
                                               "ownerOf"};
    // For three tokens this is 1 + 9 + 2 + 2 = 14 calls. Token 42 costs its three reads, but no
    // URI or owner is asked for it.
    EXPECT_EQ(rig.gateway->Methods(), expected);
    EXPECT_EQ(rig.errors, 0);
}

TEST(VeyraCallsController, BadDownloadsSkipTheirTokenOrLoseOnlyThePicture) {
    struct Case {
        const char* name;
        CallsRig::Token bad;
        bool listed;
        const char* line; // in the engine's log, at the level below
        engine::LogLevel level;
    };
    // Without a readable document the token is dropped and the log has an error. When just the
    // picture fails, or its address is not http or https, the token stays without a texture and
    // the line is at info level.
    const Case cases[] = {
        {"metadata answers 404", {"7", 1, 404}, false, "HTTP/1.1 404, URL:", engine::LogLevel::Error},
        {"metadata is not JSON",
         {"7", 1, 200, "{\"name\": \"Bumper #7\", \"image\": "},
         false,
         ", URL:",
         engine::LogLevel::Error},
        {"metadata names a file",
         {"7", 1, 200, "{\"name\":\"x\",\"image\":\"file:///etc/passwd\"}"},
         true,
         "only http and https",
         engine::LogLevel::Info},
        {"the picture is broken", {"7", 1, 200, "", true}, true, ", URL:", engine::LogLevel::Info},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallsRig rig;
        // The bad token stands between two good ones, so the list also shows that the refresh goes
        // on after it.
        rig.tokens = {{"101"}, c.bad, {"3"}};
        ASSERT_TRUE(rig.Refresh());
        ASSERT_EQ(rig.lists.size(), 1u);
        std::vector<std::string> ids;
        for (const NftDataPtr& nft : rig.lists[0])
            ids.push_back(nft->NftId);
        const std::vector<std::string> expected =
            c.listed ? std::vector<std::string>{"101", "7", "3"} : std::vector<std::string>{"101", "3"};
        EXPECT_EQ(ids, expected);
        EXPECT_TRUE(rig.capture.Contains(c.line, c.level));
        if (c.listed) {
            // Index 1 is the bad token, and the one before it still has its picture.
            EXPECT_FALSE(rig.lists[0][1]->NftTexture);
            EXPECT_TRUE(rig.lists[0][0]->NftTexture);
        } else {
            EXPECT_TRUE(rig.capture.Contains("[VeyraSDK] Error while getting the associated nft id:7, skipping.",
                                             engine::LogLevel::Warning));
        }
        EXPECT_EQ(rig.errors, 0);
    }
}

TEST(VeyraCallsController, IpfsAddressesGoThroughTheGatewaySetting) {
    CallsRig rig;
    rig.tokens = {{"3"}};
    rig.tokens[0].document = "{\"name\":\"Sun\",\"image\":\"ipfs://image/3.png\"}";
    ASSERT_TRUE(rig.Refresh());
    ASSERT_EQ(rig.lists.size(), 1u);
    ASSERT_EQ(rig.lists[0].size(), 1u);
    EXPECT_TRUE(rig.lists[0][0]->NftTexture);
}

TEST(VeyraCallsController, ADisconnectMidRefreshCancelsAtTheNextCheck) {
    CallsRig rig;
    rig.tokens = {{"101"}, {"7"}};
    rig.gateway->hold = true;
    rig.controller->RefreshNftDatas(WALLET);
    rig.RunPosted();
    // These frames bring the routine to the count call, whose answer is held back, so the
    // disconnect arrives while the refresh is waiting.
    rig.Frames(3);
    ASSERT_TRUE(rig.controller->TasksInProgress());
    rig.hub.WalletDisconnected.Invoke(WALLET);
    // Holding ends before the release, so a further call would be answered at once and show up in
    // Methods() below.
    rig.gateway->hold = false;
    rig.gateway->Release();
    ASSERT_TRUE(rig.Settle());
    EXPECT_TRUE(rig.capture.Contains("[VeyraSDK] Cancellation requested"));
    // A cancellation is logged as a warning and raises no error event.
    EXPECT_TRUE(rig.capture.Contains("[VeyraSDK] OperationCanceledException:", engine::LogLevel::Warning));
    EXPECT_TRUE(rig.capture.Contains("[VeyraSDK] Cancellation disposed"));
    EXPECT_TRUE(rig.lists.empty());
    EXPECT_EQ(rig.errors, 0);
    // The count call finished first; nothing was asked after it.
    EXPECT_EQ(rig.gateway->Methods(), std::vector<std::string>{"getAssociationCount"});
}

TEST(VeyraCallsController, ASecondRefreshIsDroppedWhileOneRunsAndTheNextStartsNormally) {
    CallsRig rig;
    rig.tokens = {{"101"}};
    rig.gateway->hold = true;
    rig.controller->RefreshNftDatas(WALLET);
    rig.hub.WalletConnectedToPolygon.Invoke(WALLET); // a second connection in quick succession
    // The request itself marks the refresh as running, before the posted work has started, so the
    // second one is dropped without posting anything.
    EXPECT_EQ(rig.posted.size(), 1u);
    rig.RunPosted();
    rig.gateway->hold = false;
    rig.gateway->Release();
    ASSERT_TRUE(rig.Settle());
    EXPECT_EQ(rig.lists.size(), 1u);
    EXPECT_EQ(rig.counts, std::vector<int>{1});
    // The first refresh has cleared its mark at the end; otherwise this one would be dropped too.
    ASSERT_TRUE(rig.Refresh());
    EXPECT_EQ(rig.lists.size(), 2u);
}

TEST(VeyraCallsController, ACancellationBeforeTheRoutineStartsStillClearsTheFlag) {
    CallsRig rig;
    rig.tokens = {{"101"}};
    rig.controller->RefreshNftDatas(WALLET);
    // No routine exists yet to notice the cancellation. It has to find it at its first step and
    // still clear the mark set by the request, or every later refresh would be refused.
    rig.controller->CancelProcess(); // the disconnect comes before the routine's first tick
    rig.RunPosted();
    ASSERT_TRUE(rig.Settle());
    EXPECT_TRUE(rig.capture.Contains("[VeyraSDK] Cancellation disposed"));
    // The contract is not asked even for the count.
    EXPECT_TRUE(rig.gateway->calls.empty());
    ASSERT_TRUE(rig.Refresh());
    EXPECT_EQ(rig.lists.size(), 1u);
}

TEST(VeyraCallsController, ACountThatIsNotANumberFailsTheRefresh) {
    CallsRig rig;
    rig.countOverride = "Error: header not found"; // six times: the last text comes back as the count
    ASSERT_TRUE(rig.Refresh());
    // The six attempts together raise one error event.
    EXPECT_EQ(rig.errors, 1);
    EXPECT_TRUE(rig.lists.empty());
    EXPECT_EQ(rig.gateway->calls.size(), 6u);
    ASSERT_TRUE(rig.Refresh());
    // A second error shows that a failed refresh also clears its mark and lets the next one start.
    EXPECT_EQ(rig.errors, 2);
}

TEST(VeyraCallsController, TheRefreshEndsWithItsHost) {
    CallsRig rig;
    rig.tokens = {{"101"}};
    rig.gateway->hold = true;
    rig.controller->RefreshNftDatas(WALLET);
    rig.RunPosted();
    ASSERT_TRUE(rig.controller->TasksInProgress());
    // The gateway is still holding its answer and no frame runs after this, so the refresh can end
    // only through the destruction of its host, which must also clear the mark and dispose of the
    // cancellation.
    rig.engine.GetScene().DestroyImmediate(&rig.host->GetGameObject());
    EXPECT_FALSE(rig.controller->TasksInProgress());
    EXPECT_TRUE(rig.capture.Contains("[VeyraSDK] Cancellation disposed"));
}
