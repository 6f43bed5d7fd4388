/*
 * Exercises VeyraDataController with a real client talking to a ledger that serves balances and
 * reward windows and records the requests it gets. A test raises an event on the hub, the SDK
 * events or the rig, then runs frames until the controller announces a result, which handlers
 * collect into the rig's vectors. Answers arrive in real time while the controller advances by
 * frames and delayed posts, so waiting has to move both. Wallet address and selected NFT are also
 * kept in a preferences store on disk, which each rig creates and deletes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/services/PreferencesStore.h"
#include "sdk/core/VeyraHub.h"
#include "sdk/wallet/VeyraCallsController.h"
#include "sdk/wallet/VeyraDataController.h"
#include "sdk/wallet/VeyraWalletBindings.h"
#include "tests/platform/client/ClientTestSupport.h"
#include "tests/sdk/wallet/BackendTestSupport.h"
#include "tests/sdk/wallet/WalletTestSupport.h"

using namespace wallet_test;
using client_test::WaitFor;

namespace {

const std::string WALLET = "0x1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e";

// Owns all that the controller points to: hub, client, events and queue of delayed work are passed
// as raw pointers or callbacks into this object. They must therefore outlive the controller, and
// the rig must not be moved.
struct DataRig : RoutineRig {
    // Process ID and test name keep parallel runs apart. Rigs built in a loop within one test
    // share the path, which works because each removes the directory before the next is made.
    std::string dir = ::testing::TempDir() + "veyra-data-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The comma expression creates the directory before the store opens its file in it. It reads
    // dir, so dir has to stay declared first.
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
        client = StartLedgerClient(ledger);

        VeyraDataControllerOptions o;
        o.hub = &hub;
        o.client = client.get();
        o.levelCompleted = [this](VeyraSdk&) { return &levelCompleted; };
        o.nftSelectionPanelClicked = [this](VeyraSdk&) { return &panelClicked; };
        o.host = [this] { return host; };
        // Delayed work is queued instead of run, so a test can read the requested delay and decide
        // when that time has passed.
        o.post = [this](std::function<void()> work, float delay) { posted.Add(std::move(work), delay); };
        o.logger = &logger;
        controller = std::make_unique<VeyraDataController>(sdk, std::move(o));
        controller->Init();
        hub.WalletData().WalletAddress = WALLET;
        // Tokens are stored in the order the handlers are added, and the destructor removes them
        // by position; a handler inserted in between shifts the indexes there.
        tokens.push_back(Events().NftDataUpdated.Add([this](NftDataPtr n) { updated.push_back(n); }));
        tokens.push_back(
            Events().AllNftDatasUpdateCompleted.Add([this](std::vector<NftDataPtr> l) { completed.push_back(l); }));
        tokens.push_back(
            Events().RewardsForLevelReceived.Add([this](std::string r, std::string e) { rewards.emplace_back(r, e); }));
        tokens.push_back(Events().SelectedNftGone.Add([this] { ++gone; }));
    }
    // The handlers go first because they write into the rig's vectors. The controller is disposed
    // before the client closes and destroyed before the client is, since it holds a plain pointer
    // to it. The bindings, which refer to the preferences, are undone after both.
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
        // Each round sleeps half a millisecond for the client's sake, then moves frames and posted
        // work on by the same 20 ms. The default limit of 3000 rounds is thus 60 seconds of frame
        // time but at least 1.5 real seconds. The condition is tested once more at the end, so a
        // result from the last round counts.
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
    // The strict order shows that the requests do not overlap: an NFT's balance and window are
    // both asked before the next NFT's turn.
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
    // Windows are set in seconds and reported in whole minutes: 90 gives 1, 59 gives 0 and 7200
    // gives 120. At 0 minutes the NFT is not rewardable. The empty balance of NFT 3 is reported as
    // "0".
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
    // No frames are run in between, so the clearing and its announcement have to happen within the
    // event itself.
    ASSERT_EQ(rig.completed.size(), 2u);
    EXPECT_TRUE(rig.completed[1].empty());
    EXPECT_TRUE(rig.controller->NftDatas().empty());
    // Already empty: nothing more to announce.
    rig.hub.WalletConnectedToNotPolygon.Invoke(WALLET, 10);
    EXPECT_EQ(rig.completed.size(), 2u);
}

TEST(VeyraDataController, AFailedBalanceWaitsOutTheBudgetAndKeepsThePreviousValues) {
    DataRig rig;
    // NFT 404 is never entered in the ledger, which makes its balance request fail, while 7 has an
    // answer ready.
    rig.ledger->Set("7", "5", 600);
    std::vector<NftDataPtr> nfts = DataRig::Nfts({"404", "7"});
    nfts[0]->NftBalance = "12";
    rig.Events().NftDatasRefreshed.Invoke(nfts);
    // Twice the usual limit, since the pass is announced only after the failed request has used up
    // its waiting time.
    ASSERT_TRUE(rig.Until([&] { return !rig.completed.empty(); }, 6000));
    // The budget went on the first NFT; the second is asked without waiting and answers after the pass.
    ASSERT_TRUE(rig.Until([&] { return !rig.updated.empty(); }));
    // The objects passed in are updated in place, so pointers are compared. The first update being
    // NFT 7 shows that the failed one was not announced before it.
    EXPECT_EQ(rig.updated[0], nfts[1]);
    EXPECT_EQ(nfts[0]->NftBalance, "12");
    EXPECT_FALSE(nfts[0]->Rewardable);
    EXPECT_EQ(nfts[1]->RemainingRewardWindow, 10);
    EXPECT_TRUE(rig.capture.Contains("Token Balance Request Failed With Status:", engine::LogLevel::Error));
}

// Gone is raised when a saved ID is absent from the refreshed list: 42 is not in {7}. An empty
// saved ID counts as none saved.
TEST(VeyraDataController, ASavedNftMissingFromTheListIsGone) {
    struct Case {
        const char* saved; // null: none saved
        int gone;
    };
    for (const Case& c : {Case{"42", 1}, Case{"7", 0}, Case{nullptr, 0}, Case{"", 0}}) {
        SCOPED_TRACE(c.saved ? c.saved : "none");
        DataRig rig;
        rig.ledger->Set("7", "1", 60);
        // Must come before the refresh, because the saved ID is compared during the pass that the
        // refresh starts.
        if (c.saved) VeyraDataController::Saved(rig.sdk).SaveNftId(c.saved);
        rig.Events().NftDatasRefreshed.Invoke(DataRig::Nfts({"7"}));
        ASSERT_TRUE(rig.Until([&] { return !rig.completed.empty(); }));
        EXPECT_EQ(rig.gone, c.gone);
    }
}

// The balance is asked again 5 seconds after the level, and the reward is the difference from the
// stored one: 12.5 - 10 = 2.5, announced as "2.50". No growth or an unreadable balance announces
// nothing and leaves the stored text alone.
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
        // WaitFor runs no frames, so this waits in real time for the request to reach the ledger;
        // the frames that follow let the controller handle the answer.
        ASSERT_TRUE(WaitFor([&] { return rig.ledger->Calls().size() == 1; }));
        // Where no reward is due, the wait always runs to its limit, so it is cut to 50 rounds, or
        // one second of frame time.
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
    // Selected again so that the missing key below is the work of the disconnect and not of the
    // earlier clearing.
    rig.hub.WalletData().SetSelectedNftData(selected);
    rig.hub.WalletDisconnected.Invoke(WALLET);
    EXPECT_FALSE(VeyraDataController::Saved(rig.sdk).HasWalletAddress());
    EXPECT_FALSE(VeyraDataController::Saved(rig.sdk).HasSelectedNft());
}

TEST(VeyraDataController, ThePanelClickStartsAPassOverTheKnownList) {
    DataRig rig;
    // With no list known yet, the click must not send a request.
    rig.panelClicked.Invoke();
    rig.Frames(2);
    EXPECT_TRUE(rig.ledger->Calls().empty());
    rig.ledger->Set("7", "1", 60);
    rig.Events().NftDatasRefreshed.Invoke(DataRig::Nfts({"7"}));
    ASSERT_TRUE(rig.Until([&] { return rig.completed.size() == 1; }));
    rig.panelClicked.Invoke();
    ASSERT_TRUE(rig.Until([&] { return rig.completed.size() == 2; }));
    // Two passes over one NFT, each asking for balance and window, make four calls.
    EXPECT_EQ(rig.ledger->Calls().size(), 4u);
}

TEST(VeyraDataController, WindowMinutesAndTwoDecimals) {
    EXPECT_EQ(VeyraDataController::WindowMinutes(90), 1);
    EXPECT_EQ(VeyraDataController::WindowMinutes(59), 0);
    // Division drops the fraction toward zero, so -61 seconds is -1 minute, not -2.
    EXPECT_EQ(VeyraDataController::WindowMinutes(-61), -1);
    // The quotient is still far beyond 32 bits, so it is held at the largest int rather than
    // wrapped, which could turn a long window negative.
    EXPECT_EQ(VeyraDataController::WindowMinutes(INT64_MAX), INT32_MAX);
    EXPECT_EQ(VeyraDataController::FormatF2(12.5f), "12.50");
}
