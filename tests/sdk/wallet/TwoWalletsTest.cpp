// Two engines in one process, each SDK with its own wallet: its own bound services (web client, settings with
// their IPFS gateway, preferences, engine log), its own contract reader and its own wallet events. A refresh
// and a balance pass in one reach that SDK's reader, services and listeners only, even while the other engine's
// SDK is the static API's (it ran the last frame), and over one backend client both listen to.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/services/DeploymentSettings.h"
#include "engine/services/PreferencesStore.h"
#include "engine/services/WebClient.h"
#include "sdk/wallet/NftContractReader.h"
#include "sdk/wallet/VeyraCallsController.h"
#include "sdk/wallet/VeyraContractMethods.h"
#include "sdk/wallet/VeyraDataController.h"
#include "sdk/wallet/VeyraWalletBindings.h"
#include "tests/engine/services/LocalHttpServer.h"
#include "tests/sdk/wallet/BackendTestSupport.h"
#include "tests/sdk/wallet/WalletTestSupport.h"

using namespace wallet_test;
using engine::testing::HttpExchange;
using engine::testing::HttpResponse;
using engine::testing::LocalHttpServer;

namespace {

// A fixed clock for both contract readers, so nothing they derive from the time changes between
// runs.
constexpr int64_t NOW_MS = 1'700'000'000'000;

// Serves each side's metadata and pictures under that side's IPFS gateway path only ("/ipfs-a/a/11.json").
struct NftHost {
    // Declared before the server, whose handler reads it: it is loaded before the first request
    // can arrive and outlives the server.
    const std::string png =
        ReadFile(std::string(VEYRA_SOURCE_ROOT) + "/fuzz/corpus/engine_services_picture/rgba_2x2.png");
    LocalHttpServer server{[this](const HttpExchange& e) { return Serve(e); }, false};

    std::optional<std::string> Serve(const HttpExchange& e) {
        for (const std::string side : {"a", "b"}) {
            const std::string prefix = "/ipfs-" + side + "/" + side + "/";
            if (e.target.rfind(prefix, 0) != 0) continue;
            const std::string file = e.target.substr(prefix.size());
            if (file.ends_with(".png")) return HttpResponse(200, png, "image/png");
            const std::string id = file.substr(0, file.find('.'));
            return HttpResponse(
                200,
                nlohmann::json{{"name", "Bumper " + side + id}, {"image", "ipfs://" + side + "/" + id + ".png"}}.dump(),
                "application/json");
        }
        return HttpResponse(404, "not found");
    }
};

// One engine with its SDK, services, scripted contract and recorded events. The base builds the
// engine and SDK first and destroys them last. The members rely on their declared order: wallet
// and dir are made from name, and preferences from dir.
struct Side : RoutineRig {
    std::string name;
    std::string wallet;
    std::vector<std::string> nftIds;
    std::string dir;
    engine::PreferencesStore preferences;
    engine::WebClient web{engine::WebClient::Options{}};
    engine::DeploymentSettings settings;
    std::shared_ptr<FakeGateway> gateway;
    Posted posted;
    std::unique_ptr<VeyraCallsController> calls;
    std::unique_ptr<VeyraDataController> data;

    // What the listeners added in MakeControllers heard, one entry per event, so a repeated or
    // stray event shows as an extra entry.
    std::vector<int> counts;
    std::vector<std::vector<std::string>> lists;     // the ids of each finished list
    std::vector<std::vector<std::string>> completed; // the balances after each pass
    std::vector<uint64_t> tokens;

    // The wallet is 0x and the name's first letter forty times, so a name should start with a hex
    // digit for it to look like an address. The process id keeps parallel runs out of each other's
    // directory, and the comma expression creates that directory before the preferences database
    // opens in it.
    Side(std::string sideName, std::vector<std::string> ids, const NftHost& host)
        : name(std::move(sideName)),
          wallet("0x" + std::string(40, name[0])),
          nftIds(std::move(ids)),
          dir(::testing::TempDir() + "veyra-two-wallets-" + std::to_string(::getpid()) + "-" + name),
          preferences((std::filesystem::create_directories(dir), dir + "/prefs.sqlite")) {
        // Sends the SDK's lines to this engine's own log, which the rig's capture reads; that is
        // how the test tells which side logged something.
        sdk.Logger().SetTarget(&engine.GetLog());
        sdk.Logger().SetVerboseSource([] { return std::optional<bool>(true); });
        std::string error;
        settings =
            *engine::DeploymentSettings::FromJson({{"ipfsGateway", host.server.Url("/ipfs-" + name + "/")}}, &error);
        // The services are handed over as pointers to this object's members, so the destructor
        // must unbind them before those members go.
        VeyraWalletServices services;
        services.web = &web;
        services.settings = &settings;
        services.preferences = &preferences;
        services.log = &engine.GetLog();
        VeyraWalletBindings::Bind(sdk, services);
        // Shared with the contract reader, while the side keeps its own reference to inspect the
        // recorded calls.
        gateway = std::make_shared<FakeGateway>([this](const EvmCallForm& form) { return Answer(form); });
        NftContractSettings contract;
        contract.contractAddress = "0x7a3f9c2e5b8d41f0a6c3e9b2d5f8a1c4e7b0d3f6";
        contract.abi = "[]";
        // The node address carries the side's name, so the rpc field of a recorded call shows
        // whose contract settings were used.
        contract.nodes = {"https://node-" + name + ".test"};
        VeyraContractMethods::Configure(
            sdk, std::make_unique<NftContractReader>(gateway, contract, sdk.Logger(), [] { return NOW_MS; }));
    }
    // Undoes the set-up from the outside in: first the listeners, which write into this object,
    // then the controllers, then the bindings they use, and the directory last.
    ~Side() {
        // Empty when MakeControllers never ran, as when the test stops before it. The indexes
        // follow the order in which MakeControllers adds the tokens, so a change there must be
        // made here too.
        if (!tokens.empty()) {
            WalletEvents& events = Events();
            events.WalletNftCountReceived.Remove(tokens[0]);
            events.NftDatasRefreshed.Remove(tokens[1]);
            events.AllNftDatasUpdateCompleted.Remove(tokens[2]);
        }
        if (data) data->Dispose();
        data.reset();
        calls.reset();
        VeyraWalletBindings::Unbind(sdk);
        std::filesystem::remove_all(dir);
    }

    // The controllers as their SDK's registry makes them, but for the routine host and the frame-loop hand-off.
    void MakeControllers(PlatformClient& client) {
        VeyraCallsControllerOptions callOptions;
        callOptions.host = [this] { return host; };
        // Posted work goes into this side's own queue, which Until runs; the data controller below
        // uses the same queue but passes a delay.
        callOptions.post = [this](std::function<void()> work) { posted.Add(std::move(work), 0.0f); };
        calls = std::make_unique<VeyraCallsController>(sdk, std::move(callOptions));
        VeyraDataControllerOptions dataOptions;
        dataOptions.client = &client;
        dataOptions.host = [this] { return host; };
        dataOptions.post = [this](std::function<void()> work, float delay) { posted.Add(std::move(work), delay); };
        data = std::make_unique<VeyraDataController>(sdk, std::move(dataOptions));
        WalletEvents& events = Events();
        // The listeners are added before Init, so an event raised during initialisation is not
        // missed.
        tokens.push_back(events.WalletNftCountReceived.Add([this](int c) { counts.push_back(c); }));
        tokens.push_back(events.NftDatasRefreshed.Add([this](std::vector<NftDataPtr> list) {
            std::vector<std::string> ids;
            // Marks an NFT whose picture had arrived by the time of the event, giving 11+picture.
            for (const NftDataPtr& nft : list)
                ids.push_back(nft->NftId + (nft->NftTexture ? "+picture" : ""));
            lists.push_back(ids);
        }));
        tokens.push_back(events.AllNftDatasUpdateCompleted.Add([this](std::vector<NftDataPtr> list) {
            std::vector<std::string> balances;
            for (const NftDataPtr& nft : list)
                balances.push_back(nft->NftId + "=" + nft->NftBalance);
            completed.push_back(balances);
        }));
        calls->Init();
        data->Init();
    }

    // Plays the contract for this side only: a has two NFTs, so the count is "2" and index 1 gives
    // "12". Each NFT belongs to this side's wallet.
    std::string Answer(const EvmCallForm& form) {
        // A call without arguments carries an empty text or a quoted empty one. The first would
        // make the parser throw, so both become a JSON null.
        const nlohmann::json args =
            form.args.empty() || form.args == "\"\"" ? nlohmann::json() : nlohmann::json::parse(form.args);
        if (form.method == "getAssociationCount") return std::to_string(nftIds.size());
        if (form.method == "getAssociationByAddressIndex") return nftIds.at(std::stoul(args[1].get<std::string>()));
        if (form.method == "gameplayLock") return "86400";
        if (form.method == "items") return R"({"dob":"1"})";
        // The methods from here on take the NFT id as first argument, so one that may be called
        // without arguments has to be answered above.
        const std::string id = args[0].get<std::string>();
        if (form.method == "tokenURI") return "ipfs://" + name + "/" + id + ".json";
        if (form.method == "ownerOf") return wallet;
        return "Error: unknown method";
    }
};

// Runs both engines' frames, the other side's last, so the static API points at it whenever one side's posted
// work and answers run.
bool Until(Side& one, Side& other, const std::function<bool()>& done) {
    // The sleep gives the server and network threads real time to answer. The limit comes to at
    // least 1.5 seconds of real time and 60 seconds of engine time, after which the wait fails
    // instead of hanging.
    for (int i = 0; i < 3000 && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        // The order matters: the engine that runs its frame last becomes the current one, before
        // either side's posted work runs.
        one.engine.Frame(0.02);
        other.engine.Frame(0.02);
        one.posted.Run(0.02f);
        other.posted.Run(0.02f);
    }
    return done();
}

TEST(TwoWallets, ARefreshAndItsBalancePassStayInTheirOwnSdk) {
    // Host, ledger and client are declared outside the inner block because both sides use them;
    // the sides are gone before any of the three is.
    NftHost host;
    std::shared_ptr<Ledger> ledger = std::make_shared<Ledger>();
    // The balance is a 1 followed by the id, so NFT 12 holds 112 and a balance credited to the
    // wrong NFT would be visible.
    for (const char* nft : {"11", "12", "21", "22", "23"})
        ledger->Set(nft, std::string("1") + nft, 600);
    std::unique_ptr<PlatformClient> client = StartLedgerClient(ledger);
    {
        Side a("a", {"11", "12"}, host);
        Side b("b", {"21", "22", "23"}, host);
        // b was built last, so it is current before the first frame; the refresh of a therefore
        // starts with the other SDK in front.
        ASSERT_EQ(&VeyraSdk::Current(), &b.sdk);
        a.MakeControllers(*client);
        b.MakeControllers(*client);

        a.sdk.Hub().WalletData().WalletAddress = a.wallet;
        a.sdk.Hub().WalletConnectedToPolygon.Invoke(a.wallet); // saves the wallet and starts the refresh
        // Passing b second makes its frame the last of each round, so the static API points at the
        // wrong SDK for a all the way through.
        ASSERT_TRUE(Until(a, b, [&] { return !a.completed.empty(); }));
        EXPECT_EQ(&VeyraSdk::Current(), &b.sdk) << "b ran the last frame";
        EXPECT_EQ(a.counts, std::vector<int>{2});
        EXPECT_EQ(a.lists, (std::vector<std::vector<std::string>>{{"11+picture", "12+picture"}}));
        EXPECT_EQ(a.completed, (std::vector<std::vector<std::string>>{{"11=111", "12=112"}}));
        EXPECT_FALSE(a.gateway->calls.empty());
        EXPECT_EQ(a.gateway->calls[0].rpc, "https://node-a.test");
        EXPECT_TRUE(a.capture.Contains("[VeyraSDK] Wallet:" + a.wallet + " Has 2 Amount Of NFTs"));
        // Nothing of it in b: its reader, listeners, log and saved wallet.
        EXPECT_TRUE(b.gateway->calls.empty());
        EXPECT_TRUE(b.counts.empty());
        EXPECT_TRUE(b.lists.empty());
        EXPECT_TRUE(b.completed.empty());
        EXPECT_FALSE(b.capture.Contains("Amount Of NFTs"));
        // Saved takes the SDK whose store to read, unlike the static calls below, which follow the
        // current one.
        EXPECT_EQ(VeyraDataController::Saved(a.sdk).GetWalletAddress(), a.wallet);
        EXPECT_FALSE(VeyraDataController::Saved(b.sdk).HasWalletAddress());
        // The facade answers for the current engine's SDK.
        EXPECT_FALSE(VeyraDataController::HasWalletAddress());
        // The same static question now finds a's wallet, with nothing changed but the current SDK.
        a.sdk.MakeCurrent();
        EXPECT_EQ(VeyraDataController::GetWalletAddress(), a.wallet);

        // And the other way round, with a current.
        b.sdk.Hub().WalletData().WalletAddress = b.wallet;
        b.calls->RefreshNftDatas(b.wallet);
        // The arguments are swapped, so now a runs the last frame while b does the work.
        ASSERT_TRUE(Until(b, a, [&] { return !b.completed.empty(); }));
        EXPECT_EQ(b.counts, std::vector<int>{3});
        EXPECT_EQ(b.lists, (std::vector<std::vector<std::string>>{{"21+picture", "22+picture", "23+picture"}}));
        EXPECT_EQ(b.completed, (std::vector<std::vector<std::string>>{{"21=121", "22=122", "23=123"}}));
        EXPECT_EQ(b.gateway->calls[0].rpc, "https://node-b.test");
        // The same values as after the first half: b's refresh added nothing to a's records.
        EXPECT_EQ(a.counts, std::vector<int>{2});
        EXPECT_EQ(a.lists.size(), 1u);
        EXPECT_EQ(a.completed.size(), 1u);
    }
    // Closed only after the inner block has destroyed both data controllers, which were given a
    // pointer to this client.
    client->Close();
}

} // namespace
