#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "engine/services/PreferencesStore.h"
#include "platform/client/PlatformClient.h"
#include "sdk/core/VeyraHub.h"
#include "sdk/wallet/VeyraCallsController.h"
#include "sdk/wallet/VeyraDataController.h"
#include "sdk/wallet/VeyraWalletBindings.h"
#include "tests/platform/client/ClientTestSupport.h"
#include "tests/sdk/wallet/WalletTestSupport.h"

using namespace wallet_test;
using client_test::FakeClock;
using client_test::RecordingSleeper;
using client_test::WaitFor;
using Solvo::Platform::EnvironmentMode;
using Solvo::Platform::ISolvoService;
using Solvo::Platform::PlatformClient;
using Solvo::Platform::PlatformClientOptions;
namespace VQClient = Solvo::Platform::VQClient;

namespace {

const std::string WALLET = "0x1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e";

// The backend's balances and reward windows per NFT; an NFT without a balance fails its balance call.
struct Ledger {
    std::mutex mutex;
    std::map<std::string, std::string> balances;
    std::map<std::string, int64_t> windows;
    std::vector<std::string> calls; // "balance 7", "window 7"

    void Set(const std::string& nft, std::string balance, int64_t window) {
        std::lock_guard lock(mutex);
        balances[nft] = std::move(balance);
        windows[nft] = window;
    }
    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex);
        return calls;
    }
};

class LedgerService final : public ISolvoService {
public:
    explicit LedgerService(std::shared_ptr<Ledger> ledger) : _ledger(std::move(ledger)) {}
    void OpenTransport(std::stop_token) override {}
    VQClient::LoginResponse Login(const VQClient::LoginRequest&, std::stop_token) override {
        VQClient::LoginResponse response;
        response.SetSessionID("session-1");
        response.SetServerTime(1'700'000'000'000);
        return response;
    }
    bool TrackEvents(const std::string&, const std::vector<VQClient::AnalyticsEvent>&, std::stop_token) override {
        return true;
    }
    VQClient::TokenBalance GetTokenBalance(const std::string&, const std::string& wallet, const std::string& nft,
                                           std::stop_token) override {
        std::lock_guard lock(_ledger->mutex);
        _ledger->calls.push_back("balance " + nft);
        const auto found = _ledger->balances.find(nft);
        // Refused for good (the client drops the request rather than retrying it at the head of its queue).
        if (found == _ledger->balances.end()) {
            throw client_test::MakeServiceError(VQClient::ErrorCode::InvalidCredentials, "no balance for " + nft);
        }
        VQClient::TokenBalance balance;
        balance.SetNftID(nft);
        balance.SetTokens(found->second);
        return balance;
    }
    VQClient::RewardingWindow GetRewardingWindow(const std::string&, const std::string& nft, std::stop_token) override {
        std::lock_guard lock(_ledger->mutex);
        _ledger->calls.push_back("window " + nft);
        VQClient::RewardingWindow window;
        window.SetNftID(nft);
        window.SetSecs(_ledger->windows[nft]);
        return window;
    }
    void Dispose() override {}

private:
    std::shared_ptr<Ledger> _ledger;
};

// The pending list the controller posts to, worked by the test's frames with its delays counted in real time.
class Posted {
public:
    void Add(std::function<void()> work, float delay) {
        std::lock_guard lock(_mutex);
        _items.push_back({std::move(work), delay});
    }
    void Run(float elapsed) {
        std::vector<Item> due;
        {
            std::lock_guard lock(_mutex);
            for (auto it = _items.begin(); it != _items.end();) {
                it->delay -= elapsed;
                if (it->delay <= 0.0f) {
                    due.push_back(std::move(*it));
                    it = _items.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (Item& item : due)
            item.work();
    }
    std::vector<float> Delays() {
        std::lock_guard lock(_mutex);
        std::vector<float> out;
        for (const Item& i : _items)
            out.push_back(i.delay);
        return out;
    }

private:
    struct Item {
        std::function<void()> work;
        float delay;
    };
    std::mutex _mutex;
    std::vector<Item> _items;
};

struct DataRig : RoutineRig {
    std::string dir = ::testing::TempDir() + "veyra-data-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name();
    engine::PreferencesStore preferences{(std::filesystem::create_directories(dir), dir + "/prefs.sqlite")};
    std::shared_ptr<Ledger> ledger = std::make_shared<Ledger>();
    std::unique_ptr<PlatformClient> client;
    VeyraHub hub;
    Posted posted;
    engine::Event<int> levelCompleted;
    engine::Event<> panelClicked;
    std::unique_ptr<VeyraDataController> controller;

    std::vector<NftDataPtr> updated;
    std::vector<std::vector<NftDataPtr>> completed;
    std::vector<std::pair<std::string, std::string>> rewards;
    int gone = 0;
    std::vector<uint64_t> tokens;

    DataRig() {
        VeyraWalletServices services;
        services.preferences = &preferences;
        VeyraWalletBindings::Bind(sdk, services);
        PlatformClientOptions options;
        options.clock = std::make_shared<FakeClock>();
        options.sleeper = std::make_shared<RecordingSleeper>();
        options.console = [](const std::string&) {};
        options.serviceFactory = [l = ledger](bool) { return std::make_unique<LedgerService>(l); };
        client = std::make_unique<PlatformClient>(std::move(options));
        client->Initialize(EnvironmentMode::Live, false);
        client->OpenTransport();
        WaitFor([&] { return client->Initialized(); });
        client->Login(VQClient::LoginRequest());
        WaitFor([&] { return client->LoggedIn() && client->QueueExecutorRunning(); });

        VeyraDataControllerOptions o;
        o.hub = &hub;
        o.client = client.get();
        o.levelCompleted = [this](VeyraSdk&) { return &levelCompleted; };
        o.nftSelectionPanelClicked = [this](VeyraSdk&) { return &panelClicked; };
        o.host = [this] { return host; };
        o.post = [this](std::function<void()> work, float delay) { posted.Add(std::move(work), delay); };
        o.logger = &logger;
        controller = std::make_unique<VeyraDataController>(sdk, std::move(o));
        controller->Init();
        hub.WalletData().WalletAddress = WALLET;
        tokens.push_back(Events().NftDataUpdated.Add([this](NftDataPtr n) { updated.push_back(n); }));
        tokens.push_back(
            Events().AllNftDatasUpdateCompleted.Add([this](std::vector<NftDataPtr> l) { completed.push_back(l); }));
        tokens.push_back(
            Events().RewardsForLevelReceived.Add([this](std::string r, std::string e) { rewards.emplace_back(r, e); }));
        tokens.push_back(Events().SelectedNftGone.Add([this] { ++gone; }));
    }
    ~DataRig() {
        Events().NftDataUpdated.Remove(tokens[0]);
        Events().AllNftDatasUpdateCompleted.Remove(tokens[1]);
        Events().RewardsForLevelReceived.Remove(tokens[2]);
        Events().SelectedNftGone.Remove(tokens[3]);
        controller->Dispose();
        client->Close();
        controller.reset();
        client.reset();
        VeyraWalletBindings::Unbind(sdk);
        std::filesystem::remove_all(dir);
    }

    static std::vector<NftDataPtr> Nfts(const std::vector<std::string>& ids) {
        std::vector<NftDataPtr> out;
        for (const std::string& id : ids) {
            auto nft = std::make_shared<NftData>();
            nft->NftId = id;
            out.push_back(nft);
        }
        return out;
    }
    // Frames 20 ms of real time apart (shortened: the client answers within a millisecond or so).
    bool Until(const std::function<bool()>& done, int limit = 3000) {
        for (int i = 0; i < limit && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            engine.Frame(0.02);
            posted.Run(0.02f);
        }
        return done();
    }
};

} // namespace

TEST(VeyraDataController, ABalancePassAsksEachNftInTurnThenAnnouncesTheList) {
    DataRig rig;
    rig.ledger->Set("101", "10258", 90);
    rig.ledger->Set("7", "0", 59);
    rig.ledger->Set("3", "", 7200);
    rig.Events().NftDatasRefreshed.Invoke(DataRig::Nfts({"101", "7", "3"}));
    ASSERT_TRUE(rig.Until([&] { return !rig.completed.empty(); }));
    const std::vector<std::string> expected = {"balance 101", "window 101", "balance 7",
                                               "window 7",    "balance 3",  "window 3"};
    EXPECT_EQ(rig.ledger->Calls(), expected);
    ASSERT_EQ(rig.updated.size(), 3u);
    ASSERT_EQ(rig.completed[0].size(), 3u);
    struct Expect {
        const char* balance;
        int minutes;
        bool rewardable;
    };
    const Expect expects[] = {{"10258", 1, true}, {"0", 0, false}, {"0", 120, true}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rig.completed[0][i]->NftBalance, expects[i].balance);
        EXPECT_EQ(rig.completed[0][i]->RemainingRewardWindow, expects[i].minutes);
        EXPECT_EQ(rig.completed[0][i]->Rewardable, expects[i].rewardable);
    }
    EXPECT_EQ(rig.controller->NftDatas().size(), 3u);
    EXPECT_EQ(rig.gone, 0);
    EXPECT_TRUE(
        rig.capture.Contains("[VeyraSDK] RewardingWindowRequestResulted with status:SuccessCompleted, "
                             "window:90, nftId:101"));
}

TEST(VeyraDataController, TheWalletMovingOffPolygonClearsTheList) {
    DataRig rig;
    rig.ledger->Set("101", "5", 60);
    rig.Events().NftDatasRefreshed.Invoke(DataRig::Nfts({"101"}));
    ASSERT_TRUE(rig.Until([&] { return !rig.completed.empty(); }));
    rig.hub.WalletConnectedToNotPolygon.Invoke(WALLET, 1);
    ASSERT_EQ(rig.completed.size(), 2u);
    EXPECT_TRUE(rig.completed[1].empty());
    EXPECT_TRUE(rig.controller->NftDatas().empty());
    // Already empty: nothing more to announce.
    rig.hub.WalletConnectedToNotPolygon.Invoke(WALLET, 10);
    EXPECT_EQ(rig.completed.size(), 2u);
}

TEST(VeyraDataController, AFailedBalanceWaitsOutTheBudgetAndKeepsThePreviousValues) {
    DataRig rig;
    rig.ledger->Set("7", "5", 600);
    std::vector<NftDataPtr> nfts = DataRig::Nfts({"404", "7"});
    nfts[0]->NftBalance = "12";
    rig.Events().NftDatasRefreshed.Invoke(nfts);
    ASSERT_TRUE(rig.Until([&] { return !rig.completed.empty(); }, 6000));
    // The budget went on the first NFT; the second is asked without waiting and answers after the pass.
    ASSERT_TRUE(rig.Until([&] { return !rig.updated.empty(); }));
    EXPECT_EQ(rig.updated[0], nfts[1]);
    EXPECT_EQ(nfts[0]->NftBalance, "12");
    EXPECT_FALSE(nfts[0]->Rewardable);
    EXPECT_EQ(nfts[1]->RemainingRewardWindow, 10);
    EXPECT_TRUE(rig.capture.Contains("Token Balance Request Failed With Status:", engine::LogLevel::Error));
}

TEST(VeyraDataController, ASavedNftMissingFromTheListIsGone) {
    struct Case {
        const char* saved; // null: none saved
        int gone;
    };
    for (const Case& c : {Case{"42", 1}, Case{"7", 0}, Case{nullptr, 0}, Case{"", 0}}) {
        SCOPED_TRACE(c.saved ? c.saved : "none");
        DataRig rig;
        rig.ledger->Set("7", "1", 60);
        if (c.saved) VeyraDataController::Saved(rig.sdk).SaveNftId(c.saved);
        rig.Events().NftDatasRefreshed.Invoke(DataRig::Nfts({"7"}));
        ASSERT_TRUE(rig.Until([&] { return !rig.completed.empty(); }));
        EXPECT_EQ(rig.gone, c.gone);
    }
}

TEST(VeyraDataController, TheRewardAfterALevelIsTheBalanceGrowth) {
    struct Case {
        const char* stored;
        const char* returned;
        bool announced;
        const char* returnedText;
        const char* earnedText;
    };
    const Case cases[] = {
        {"10", "12.5", true, "12.50", "2.50"},
        {"10", "10", false, "", ""},
        {"10", "not a number", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.returned);
        DataRig rig;
        rig.ledger->Set("7", c.returned, 60);
        auto selected = std::make_shared<NftData>();
        selected->NftId = "7";
        selected->NftBalance = c.stored;
        rig.hub.WalletData().SetSelectedNftData(selected);
        rig.levelCompleted.Invoke(3);
        const std::vector<float> delays = rig.posted.Delays();
        ASSERT_EQ(delays.size(), 1u);
        EXPECT_FLOAT_EQ(delays[0], 5.0f);
        rig.posted.Run(5.0f);
        ASSERT_TRUE(WaitFor([&] { return rig.ledger->Calls().size() == 1; }));
        rig.Until([&] { return !rig.rewards.empty(); }, c.announced ? 3000 : 50);
        if (c.announced) {
            ASSERT_EQ(rig.rewards.size(), 1u);
            EXPECT_EQ(rig.rewards[0].first, c.returnedText);
            EXPECT_EQ(rig.rewards[0].second, c.earnedText);
            EXPECT_EQ(selected->NftBalance, c.returned); // the text as it came
        } else {
            EXPECT_TRUE(rig.rewards.empty());
            EXPECT_EQ(selected->NftBalance, c.stored);
        }
    }
}

TEST(VeyraDataController, PreferencesFollowTheWalletAndTheSelection) {
    DataRig rig;
    rig.hub.WalletConnectedToPolygon.Invoke(WALLET);
    auto selected = std::make_shared<NftData>();
    selected->NftId = "101";
    rig.hub.WalletData().SetSelectedNftData(selected);
    EXPECT_EQ(VeyraDataController::Saved(rig.sdk).GetWalletAddress(), WALLET);
    EXPECT_EQ(VeyraDataController::Saved(rig.sdk).GetSelectedNftId(), "101");
    rig.hub.WalletData().SetSelectedNftData(nullptr); // cleared: the key goes, the wallet stays
    EXPECT_FALSE(VeyraDataController::Saved(rig.sdk).HasSelectedNft());
    EXPECT_TRUE(VeyraDataController::Saved(rig.sdk).HasWalletAddress());
    rig.hub.WalletData().SetSelectedNftData(selected);
    rig.hub.WalletDisconnected.Invoke(WALLET);
    EXPECT_FALSE(VeyraDataController::Saved(rig.sdk).HasWalletAddress());
    EXPECT_FALSE(VeyraDataController::Saved(rig.sdk).HasSelectedNft());
}

TEST(VeyraDataController, ThePanelClickStartsAPassOverTheKnownList) {
    DataRig rig;
    rig.panelClicked.Invoke();
    rig.Frames(2);
    EXPECT_TRUE(rig.ledger->Calls().empty());
    rig.ledger->Set("7", "1", 60);
    rig.Events().NftDatasRefreshed.Invoke(DataRig::Nfts({"7"}));
    ASSERT_TRUE(rig.Until([&] { return rig.completed.size() == 1; }));
    rig.panelClicked.Invoke();
    ASSERT_TRUE(rig.Until([&] { return rig.completed.size() == 2; }));
    EXPECT_EQ(rig.ledger->Calls().size(), 4u);
}

TEST(VeyraDataController, WindowMinutesAndTwoDecimals) {
    EXPECT_EQ(VeyraDataController::WindowMinutes(90), 1);
    EXPECT_EQ(VeyraDataController::WindowMinutes(59), 0);
    EXPECT_EQ(VeyraDataController::WindowMinutes(-61), -1);
    EXPECT_EQ(VeyraDataController::WindowMinutes(INT64_MAX), INT32_MAX);
    EXPECT_EQ(VeyraDataController::FormatF2(12.5f), "12.50");
}
