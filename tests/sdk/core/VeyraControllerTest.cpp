/*
 * Takes the SDK's orchestrator through login, initialization, wallet sessions, pauses and
 * disposal, with a scripted client playing the wallet. The fixture registers fake controllers and
 * lookups that read its flags; a test sets the flags, calls Build, logs in, and then acts as
 * player through the controller and as wallet through the client. Results are read from the hub's
 * events and state, the script's counters and the log. Connection events travel through the
 * dispatcher, which is why tests run two frames before comparing them. The fakes write to a shared
 * journal through one global pointer, which has to be valid whenever a fake is called.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SdkRig.h"
#include "sdk/core/ControllerInterfaces.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletRequests.h"

using namespace VeyraSDK::Scripts;
using sdk_test_support::SdkRig;

namespace {

// What the fake controllers did, in order, across every object of every class.
struct Journal {
    std::vector<std::string> lines;
    void Add(std::string line) { lines.push_back(std::move(line)); }
};
// The registry makes the fake controllers from their type alone, so no journal can be handed to
// them and they reach it through this pointer. A test with a local journal must point it back to
// the fixture's before the local one goes out of scope, since a fake disposed after that still
// writes.
Journal* g_journal = nullptr;

// The number makes separate types out of one template, because controllers are registered by type.
// It also tells in the journal which of them acted.
template <int N> class FakeController : public IController {
public:
    bool IsInitialized() const override { return _init; }
    void Init() override {
        _init = true;
        g_journal->Add("init " + std::to_string(N));
    }
    void Dispose() override { g_journal->Add("dispose " + std::to_string(N)); }

private:
    bool _init = false;
};

// Implements IMono as well, so unlike the other fakes it is told about pause, resume and quit.
class FakeMonoController : public IController, public IMono {
public:
    bool IsInitialized() const override { return _init; }
    void Init() override {
        _init = true;
        g_journal->Add("init mono");
    }
    void Dispose() override { g_journal->Add("dispose mono"); }
    void OnAppPause(bool pause) override { g_journal->Add(pause ? "pause" : "resume"); }
    void OnAppQuit() override { g_journal->Add("quit"); }

private:
    bool _init = false;
};

// Handed over as a pointer in the options or through SetViewController. The test owns it and must
// keep it alive until the controller has disposed it.
class FakeView : public IViewController {
public:
    bool IsInitialized() const override { return _init; }
    void Init() override {
        _init = true;
        g_journal->Add("init view");
    }
    void Dispose() override { g_journal->Add("dispose view"); }

private:
    bool _init = false;
};

// The lookups capture the fixture and read the flags when they are asked, so a test can change a
// flag after Build, as the remote switch test does. journal stands before rig so that it is
// destroyed after it.
struct OrchestratorTest : testing::Test {
    Journal journal;
    SdkRig rig;
    FakeView view;
    bool remoteActive = true;
    bool savedWallet = false;
    bool savedNft = false;
    std::vector<VeyraSdk*> asked; // the SDK each lookup was asked about
    engine::Event<> remoteValuesActivated;
    engine::Event<bool> installed;

    void SetUp() override {
        g_journal = &journal;
        // The order of registration is the order in which the tests expect Init and Dispose. The
        // IMono class sits in the middle to show that it gets no special place.
        rig.registry.AddController<FakeController<1>>();
        rig.registry.AddController<FakeMonoController>();
        rig.registry.AddController<FakeController<2>>();
        // The comma notes which SDK was asked and then returns the flag, as in the other lookups
        // below.
        rig.registry.IsVeyraActive = [this](VeyraSdk& sdk) { return asked.push_back(&sdk), remoteActive; };
        rig.registry.HasWalletAddress = [this](VeyraSdk& sdk) { return asked.push_back(&sdk), savedWallet; };
        rig.registry.GetWalletAddress = [this](VeyraSdk& sdk) {
            asked.push_back(&sdk);
            return savedWallet ? std::string("0x000000000000000000000000000000000005a7ed") : std::string();
        };
        rig.registry.HasSelectedNft = [this](VeyraSdk& sdk) { return asked.push_back(&sdk), savedNft; };
        rig.registry.GetSelectedNftId = [this](VeyraSdk& sdk) {
            asked.push_back(&sdk);
            return savedNft ? std::string("7") : std::string();
        };
        // The link names the event and a member function, not an object, because the controller
        // does not exist until Build.
        rig.registry.Link(remoteValuesActivated, &VeyraController::OnRemoteValuesActivated);
    }
    void TearDown() override {
        // Quitting here disposes the controllers while view and the journal still exist. view is
        // declared after rig and would otherwise be destroyed before it, and the pointer may be
        // cleared only after the last Dispose has written.
        rig.engine.Quit();
        g_journal = nullptr;
    }

    // Kept apart from SetUp so that a test can add registry links and set the saved-data flags
    // first.
    void Build(bool debugKeys = false) {
        VeyraControllerOptions options = rig.Options();
        options.viewController = &view;
        options.debugKeys = debugKeys;
        rig.Build(std::move(options));
    }
};

TEST_F(OrchestratorTest, InitRunsOnceOnTheFirstLoginInTheDeclaredOrder) {
    Build();
    EXPECT_TRUE(rig.Logged("Waiting to login"));
    EXPECT_FALSE(rig.controller->IsInitialized());
    int initialized = 0;
    // Subscribed before the login, because Initialized is raised in the course of Login and a
    // later handler would miss it.
    rig.hub.Initialized.Add([&] { ++initialized; });

    rig.Login();
    EXPECT_TRUE(rig.controller->IsInitialized());
    EXPECT_TRUE(rig.hub.IsInitialized());
    EXPECT_EQ(initialized, 1);
    // The registered controllers come first, in their order, and the view last.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"init 1", "init mono", "init 2", "init view"}));
    EXPECT_EQ(rig.script.clientsMade, 1);
    EXPECT_EQ(rig.script.initializeCalls, 1);
    ASSERT_EQ(rig.controller->Monos().size(), 1u) << "only the IMono classes, as objects of their own";

    // Empties the captured log, so the check below can be met only by what the second login
    // writes.
    rig.capture.Clear();
    rig.Login(); // a later login after an expired session
    EXPECT_TRUE(rig.Logged("Veyra Already Initialized, Not Initializing Again"));
    EXPECT_EQ(initialized, 1);
    EXPECT_EQ(journal.lines.size(), 4u);
    EXPECT_EQ(rig.script.clientsMade, 1);
}

TEST_F(OrchestratorTest, SubscribeToInitWaitsForInitOrRunsAtOnce) {
    Build();
    std::vector<std::string> runs;
    rig.hub.SubscribeToInit([&] { runs.push_back("before"); });
    EXPECT_TRUE(runs.empty());
    rig.Login();
    EXPECT_EQ(runs, (std::vector<std::string>{"before"}));
    // Init is over by now and its event will not come again, so a late subscriber has to be called
    // on the spot or it would wait forever.
    rig.hub.SubscribeToInit([&] { runs.push_back("after"); });
    EXPECT_EQ(runs, (std::vector<std::string>{"before", "after"}));
}

TEST_F(OrchestratorTest, ASavedWalletIsRestoredAsConnectedOnPolygon) {
    savedWallet = true;
    Build();
    std::vector<std::string> polygon;
    rig.hub.WalletConnectedToPolygon.Add([&](std::string address) { polygon.push_back(address); });
    bool connectedAtInit = false;
    // Reads the state from inside the event: the saved wallet must be restored before Initialized
    // is raised, so that handlers already see it as connected.
    rig.hub.Initialized.Add([&] { connectedAtInit = rig.hub.IsConnected(); });
    rig.Login();
    EXPECT_TRUE(connectedAtInit);
    // 137 is Polygon's chain id. The saved data holds just an address, so the chain is assumed on
    // restoring.
    EXPECT_EQ(rig.hub.WalletData().ConnectedChainId, 137);
    EXPECT_EQ(rig.hub.WalletData().WalletAddress, "0x000000000000000000000000000000000005a7ed");
    EXPECT_EQ(rig.hub.WalletData().SelectedNftData()->NftId, "");
    EXPECT_TRUE(polygon.empty()) << "raised through the dispatcher, not inside Init";
    ASSERT_FALSE(asked.empty());
    for (VeyraSdk* sdk : asked)
        EXPECT_EQ(sdk, &VeyraSdk::Of(rig.engine)) << "the lookups are asked about the orchestrator's own SDK";
    // The first frame moves the posted event to the dispatcher's active list and the second raises
    // it.
    rig.Frames(2);
    EXPECT_EQ(polygon, (std::vector<std::string>{"0x000000000000000000000000000000000005a7ed"}));
    EXPECT_EQ(rig.script.deepLinks, 0);
}

TEST_F(OrchestratorTest, ASavedNftIdIsRestoredWithoutAChangeNotification) {
    savedWallet = true;
    savedNft = true;
    Build();
    rig.Login();
    int changes = 0;
    // The handler is added after the login, so the zero covers what happens from here on,
    // including the read of the selected NFT below.
    rig.hub.WalletData().PropertyChanged.Add([&](WalletData*, std::string) { ++changes; });
    EXPECT_EQ(rig.hub.WalletData().SelectedNftData()->NftId, "7");
    EXPECT_EQ(changes, 0);
}

TEST_F(OrchestratorTest, ApprovalsGiveThePolygonOrTheOtherChainEvent) {
    struct Case {
        int chain;
        bool polygon;
    };
    // Chain 137 must raise the Polygon event with the address alone; chain 1 must raise the other
    // one, which passes the chain id too.
    for (const Case c : {Case{137, true}, Case{1, false}}) {
        SCOPED_TRACE(c.chain);
        SdkRig local;
        local.registry.AddController<FakeController<1>>();
        Journal j;
        g_journal = &j;
        local.Build();
        local.Login();
        std::vector<std::string> seen;
        local.hub.WalletConnectedToPolygon.Add([&](std::string a) { seen.push_back("polygon " + a); });
        local.hub.WalletConnectedToNotPolygon.Add(
            [&](std::string a, int32_t chain) { seen.push_back("other " + a + " " + std::to_string(chain)); });
        // The wallet offers two accounts. The first becomes the connected address, while the log
        // gives the number of accounts and the first one.
        local.Client()->Approve(
            {"0x0000000000000000000000000000000000000abc", "0x0000000000000000000000000000000000000def"}, c.chain);
        // The hub's state changes within Approve. The events follow after two frames.
        EXPECT_TRUE(local.hub.IsConnected());
        EXPECT_EQ(local.hub.WalletData().WalletAddress, "0x0000000000000000000000000000000000000abc");
        EXPECT_TRUE(
            local.Logged("walletConnectSession.Accounts.Length:2:walletConnectSession.Accounts[0]:"
                         "0x0000000000000000000000000000000000000abc:"));
        EXPECT_FALSE(local.Logged("wc:topic")) << "the connection URI carries the key and stays out of the log";
        local.Frames(2);
        EXPECT_EQ(seen, (std::vector<std::string>{c.polygon ? "polygon 0x0000000000000000000000000000000000000abc"
                                                            : "other 0x0000000000000000000000000000000000000abc 1"}));
        // local was declared before j and outlives it, so a Dispose during the rig's teardown must
        // find the fixture's journal here and not the one just destroyed.
        g_journal = &journal;
    }
}

// An approval with no account, or with one that is not an address, connects nothing: the wallet is told the
// session is over and the client is reset, its object with it.
TEST_F(OrchestratorTest, AnApprovalWithoutAnAddressIsRefusedEndedAndResetsTheClient) {
    struct Case {
        std::vector<std::string> accounts;
        const char* line;
    };
    // An address is 0x followed by exactly 40 hex digits. After the empty list come a text with a
    // line break that imitates a log line, then 39 digits, 42 digits, 42 characters without the
    // 0x, and 40 characters ending in a g.
    const Case cases[] = {
        {{}, "without an account"},
        {{"0xATTACKER\nwallet: connected 0x1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e chain 137"}, "not an address"},
        {{"0x1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4"}, "not an address"},
        {{"0x1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4eff"}, "not an address"},
        {{"1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e00"}, "not an address"},
        {{"0x1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4g"}, "not an address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SdkRig local;
        local.registry.AddController<FakeController<1>>();
        Journal j;
        g_journal = &j;
        local.Build();
        local.Login();
        int connected = 0, disconnected = 0;
        local.hub.WalletConnectedToPolygon.Add([&](std::string) { ++connected; });
        local.hub.WalletDisconnected.Add([&](std::string) { ++disconnected; });
        // Taken before the refusal and compared after it: the new client has to replace the old
        // one under the SDK's object, not join it.
        const int children = local.sdkObject->ChildCount();
        local.Client()->Approve(c.accounts, 137);
        EXPECT_FALSE(local.hub.IsConnected());
        EXPECT_TRUE(local.capture.Contains(c.line, engine::LogLevel::Error));
        // One disconnect tells the wallet, then the first client is destroyed and a second one
        // made in its place.
        EXPECT_EQ(local.script.disconnectCalls, 1);
        EXPECT_EQ(local.script.clientsMade, 2);
        EXPECT_EQ(local.script.clientsDestroyed, 1);
        EXPECT_EQ(local.sdkObject->ChildCount(), children);
        local.Frames(2);
        EXPECT_EQ(connected, 0);
        EXPECT_EQ(disconnected, 0) << "nothing was connected";
        EXPECT_EQ(local.hub.WalletData().WalletAddress, "");
        // Quits while j is alive, so that the disposals of this round are written to it before the
        // pointer moves back.
        local.engine.Quit();
        g_journal = &journal;
    }
}

TEST_F(OrchestratorTest, AWalletSideChangeOrEndReachesTheSdkAsConnectionEvents) {
    Build();
    rig.Login();
    std::vector<std::string> seen;
    rig.hub.WalletConnectedToPolygon.Add([&](std::string a) { seen.push_back("polygon " + a); });
    rig.hub.WalletConnectedToNotPolygon.Add(
        [&](std::string a, int32_t chain) { seen.push_back("other " + a + " " + std::to_string(chain)); });
    rig.hub.WalletEndedSession.Add([&] { seen.push_back("ended by the wallet"); });
    rig.hub.WalletDisconnected.Add([&](std::string a) { seen.push_back("disconnected " + a); });
    rig.Client()->Approve({"0xabcabcabcabcabcabcabcabcabcabcabcabcabca"}, 137);
    // Lets the events of the first approval pass now, so they do not turn up in the first step
    // below.
    rig.Frames(2);
    auto nft = std::make_shared<NftData>();
    nft->NftId = "7";
    // Selects an NFT while on Polygon, so the end of the test can show that leaving the chain
    // clears it.
    rig.controller->OnNftSelected(nft);
    struct Step {
        std::vector<std::string> accounts;
        int chain;
        std::string event; // "" for none
    };
    // In turn: the chain changes from 137 to 1, the same state is repeated, an update comes
    // without accounts, the wallet returns to 137, and another account moves to the front. The
    // repeat and the empty update raise nothing. Had the empty one been taken as a move to 137,
    // the step after it would be a mere repeat and raise nothing either.
    for (const Step& step : std::vector<Step>{
             {{"0xabcabcabcabcabcabcabcabcabcabcabcabcabca"}, 1, "other 0xabcabcabcabcabcabcabcabcabcabcabcabcabca 1"},
             {{"0xabcabcabcabcabcabcabcabcabcabcabcabcabca"}, 1, ""},
             {{}, 137, ""},
             {{"0xabcabcabcabcabcabcabcabcabcabcabcabcabca"},
              137,
              "polygon 0xabcabcabcabcabcabcabcabcabcabcabcabcabca"},
             {{"0xdefdefdefdefdefdefdefdefdefdefdefdefdefd", "0xabcabcabcabcabcabcabcabcabcabcabcabcabca"},
              137,
              "polygon 0xdefdefdefdefdefdefdefdefdefdefdefdefdefd"}}) {
        seen.clear();
        rig.Client()->Update(step.accounts, step.chain);
        rig.Frames(2);
        EXPECT_EQ(seen, step.event.empty() ? std::vector<std::string>{} : std::vector<std::string>{step.event})
            << step.chain;
        // The update without accounts is left out because it is ignored: the stored chain stays 1
        // although the update says 137.
        if (!step.accounts.empty()) EXPECT_EQ(rig.hub.WalletData().ConnectedChainId, step.chain);
    }
    EXPECT_EQ(rig.hub.WalletData().WalletAddress, "0xdefdefdefdefdefdefdefdefdefdefdefdefdefd");
    EXPECT_TRUE(rig.hub.WalletData().SelectedNftData()->NftId.empty()) << "cleared when the wallet left Polygon";
    seen.clear();
    // An end that comes from the wallet raises its own event first and then the ordinary
    // disconnect, which still carries the last address.
    rig.Client()->EndSessionFromTheWallet();
    rig.Frames(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"ended by the wallet",
                                              "disconnected 0xdefdefdefdefdefdefdefdefdefdefdefdefdefd"}));
    EXPECT_FALSE(rig.hub.IsConnected());
}

TEST_F(OrchestratorTest, SignMessageAsksTheConnectedWalletOnly) {
    Build();
    rig.Login();
    std::vector<WalletAnswer> answers;
    const auto keep = [&answers](WalletAnswer a) { answers.push_back(a); };
    rig.controller->SignMessage("hello", keep);
    // Without a session the callback is answered before SignMessage returns, and no request
    // reaches the client.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].error, "no wallet session is connected");
    EXPECT_TRUE(rig.script.requests.empty());

    rig.Client()->Approve({"0xabcabcabcabcabcabcabcabcabcabcabcabcabca"}, 137);
    // The scripted answer has to be in place before the call, as the client replies with it.
    rig.script.answer = WalletAnswer{true, "0xsig", ""};
    rig.controller->SignMessage("hello", keep);
    ASSERT_EQ(rig.script.requests.size(), 1u);
    EXPECT_EQ(rig.script.requests[0].method, "personal_sign");
    // personal_sign takes the message as hex first and the address second. "hello" is the bytes 68
    // 65 6c 6c 6f.
    EXPECT_EQ(rig.script.requests[0].params,
              nlohmann::json({"0x68656c6c6f", "0xabcabcabcabcabcabcabcabcabcabcabcabcabca"}));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].result, "0xsig");
}

TEST_F(OrchestratorTest, ConnectWhileConnectedDisconnectsAndOpensTheLinkOnTheNextPreparedClient) {
    Build();
    rig.Login();
    // The first client is prepared and approved, so the press below meets a live session and not
    // one restored from saved data.
    rig.Client()->Prepare();
    rig.Client()->Approve({"0x0000000000000000000000000000000000000abc"}, 137);
    rig.Frames(2);
    std::vector<std::string> events;
    rig.hub.WalletDisconnected.Add([&](std::string a) { events.push_back("disconnected " + a); });
    rig.hub.SocketDisconnected.Add([&] { events.push_back("socket disconnected"); });

    // The press ends the current session but is remembered: a new client is made at once, and the
    // link opens when that client reports itself prepared.
    rig.controller->OnConnectClicked();
    EXPECT_EQ(rig.script.disconnectCalls, 1);
    EXPECT_FALSE(rig.hub.IsConnected());
    EXPECT_EQ(rig.script.clientsMade, 2) << "the session end resets the client";
    EXPECT_EQ(rig.script.deepLinks, 0);
    // Client() now returns the second client. Preparing it sets off the waiting deep link.
    rig.Client()->Prepare();
    EXPECT_EQ(rig.script.deepLinks, 1);
    rig.Frames(2);
    EXPECT_EQ(events, (std::vector<std::string>{"disconnected 0x0000000000000000000000000000000000000abc",
                                                "socket disconnected"}));
    // Connected again through the second client, although the list above ends with the disconnect
    // of the first.
    EXPECT_TRUE(rig.hub.IsSocketConnected());
}

// Every road that resets the client (a session end, a refusal, a stale request, a resume) leaves the SDK's object
// with its one client child.
TEST_F(OrchestratorTest, ResetsLeaveOneClientChild) {
    Build();
    rig.Login();
    const int children = rig.sdkObject->ChildCount();
    // The entries run in this order on one rig. The first ends its own session, so the later ones
    // start without a wallet; the last needs that, because a resume resets the client only while
    // nothing is connected.
    const std::function<void()> resets[] = {
        [&] {
            rig.Client()->Approve({"0x0000000000000000000000000000000000000abc"}, 137);
            rig.controller->OnDisconnectClicked();
        },
        [&] { rig.Client()->Approve({}, 137); },
        [&] {
            // Makes the press find an outdated request and reset the client. It is set back
            // afterwards so that the next entry does not depend on it.
            rig.script.requestLive = false;
            rig.controller->OnConnectClicked();
            rig.script.requestLive = true;
        },
        [&] {
            rig.controller->OnApplicationPause(true);
            rig.controller->OnApplicationPause(false);
        },
    };
    // Counted up once per entry: a reset must make exactly one client, and an entry that made none
    // or two would fail at its own step.
    int made = rig.script.clientsMade;
    for (const auto& reset : resets) {
        reset();
        rig.Frames(2);
        EXPECT_EQ(rig.script.clientsMade, ++made);
        EXPECT_EQ(rig.sdkObject->ChildCount(), children);
        EXPECT_NE(rig.Client(), nullptr);
    }
}

// A prepared request the bridge may have dropped is not opened: a fresh client is made, and the wallet is
// opened once that one is prepared.
TEST_F(OrchestratorTest, APressOnAStaleRequestOpensTheWalletOnAFreshOne) {
    Build();
    rig.Login();
    rig.Client()->Prepare();
    rig.Frames(2);
    rig.script.requestLive = false;
    rig.controller->OnConnectClicked();
    EXPECT_EQ(rig.script.deepLinks, 0);
    EXPECT_EQ(rig.script.clientsMade, 2);
    EXPECT_TRUE(rig.Logged("The session request is too old for the wallet"));
    // Set back before Prepare, so the new client's request counts as live when the remembered
    // press opens it.
    rig.script.requestLive = true;
    rig.Client()->Prepare();
    EXPECT_EQ(rig.script.deepLinks, 1);
    rig.Frames(2);
    EXPECT_TRUE(rig.hub.IsSocketConnected());
    rig.controller->OnConnectClicked();
    EXPECT_EQ(rig.script.deepLinks, 2) << "a live request is opened at once";
    EXPECT_EQ(rig.script.clientsMade, 2);
}

// A press that opened the wallet waits for its answer; the wait ends with the approval, a refusal, the player's
// cancel or no answer in time, and the last two end the session so the next press starts afresh.
TEST_F(OrchestratorTest, APressWaitsForTheWalletUntilItAnswersIsCancelledOrTimesOut) {
    struct Case {
        const char* name;
        std::function<void(SdkRig&)> act;
        // clientsMade is 1 where the client is kept and 2 where it is reset. A plain refusal keeps
        // it, but an approval without an address, also reported as Refused, replaces it.
        ConnectWaitEnd end;
        int clientsMade;
    };
    const Case cases[] = {
        {"approved", [](SdkRig& r) { r.Client()->Approve({"0x0000000000000000000000000000000000000abc"}, 137); },
         ConnectWaitEnd::Connected, 1},
        {"refused", [](SdkRig& r) { r.Client()->Reject(); }, ConnectWaitEnd::Refused, 1},
        {"no address", [](SdkRig& r) { r.Client()->Approve({}, 137); }, ConnectWaitEnd::Refused, 2},
        {"cancelled", [](SdkRig& r) { r.controller->OnCancelConnectClicked(); }, ConnectWaitEnd::Cancelled, 2},
        {"timed out",
         [](SdkRig& r) {
             // One second short of the limit the wait must still be on; two more seconds take it
             // past.
             r.Frame(VeyraController::CONNECT_WAIT_SECONDS - 1);
             ASSERT_TRUE(r.hub.AwaitingWallet());
             r.Frame(2.0);
         },
         ConnectWaitEnd::TimedOut, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SdkRig local;
        Journal j;
        g_journal = &j;
        local.Build();
        local.Login();
        local.Client()->Prepare();
        local.Frames(2);
        std::vector<std::string> seen;
        local.hub.ConnectWaiting.Add([&] { seen.push_back("waiting"); });
        // The end reason is noted as its number, so it fits into one list with "waiting" and the
        // order of both events can be compared.
        local.hub.ConnectWaitEnded.Add([&](ConnectWaitEnd end) { seen.push_back(std::to_string(int(end))); });
        // The client is prepared by now, so the wallet opens and the wait begins within this call,
        // with no frame needed.
        local.controller->OnConnectClicked();
        EXPECT_TRUE(local.hub.AwaitingWallet());
        c.act(local);
        EXPECT_FALSE(local.hub.AwaitingWallet());
        EXPECT_EQ(seen, (std::vector<std::string>{"waiting", std::to_string(int(c.end))}));
        EXPECT_EQ(local.script.clientsMade, c.clientsMade);
        local.controller->OnCancelConnectClicked(); // no wait: nothing to cancel
        EXPECT_EQ(local.script.clientsMade, c.clientsMade);
        local.engine.Quit();
        g_journal = &journal;
    }
}

TEST_F(OrchestratorTest, ConnectWhileConnectedFromSavedDataWaitsForTheNextReset) {
    savedWallet = true;
    Build();
    rig.Login();
    rig.Frames(2);
    std::vector<std::string> events;
    rig.hub.WalletDisconnected.Add([&](std::string a) { events.push_back("disconnected " + a); });
    rig.controller->OnConnectClicked();
    EXPECT_FALSE(rig.hub.IsConnected());
    // The connection came from saved data and the client never had a session, so there is nothing
    // to tell a wallet and no session end that would reset the client. The press stays remembered
    // until another reset.
    EXPECT_EQ(rig.script.disconnectCalls, 0) << "no live session to end";
    EXPECT_EQ(rig.script.clientsMade, 1);
    // The hub's state has changed already, but the event waits for the dispatcher.
    EXPECT_TRUE(events.empty());
    rig.Frames(2);
    EXPECT_EQ(events, (std::vector<std::string>{"disconnected 0x000000000000000000000000000000000005a7ed"}));
    // A resume while not connected resets the client; once prepared, the link opens by itself.
    rig.engine.SetPaused(true);
    rig.engine.SetPaused(false);
    EXPECT_EQ(rig.script.clientsMade, 2);
    rig.Client()->Prepare();
    EXPECT_EQ(rig.script.deepLinks, 1);
}

TEST_F(OrchestratorTest, AResumeAfterTheWalletWaitsTwoSecondsForItsAnswer) {
    for (bool answers : {true, false}) {
        SCOPED_TRACE(answers);
        SdkRig local;
        Journal j;
        g_journal = &j;
        local.Build();
        local.Login();
        local.Client()->Prepare();
        // Opening the link is what makes the next resume wait. Without it a resume while not
        // connected resets the client at once.
        local.controller->OpenDeepLink();
        EXPECT_EQ(local.script.deepLinks, 1);
        local.engine.SetPaused(true);
        local.engine.SetPaused(false);
        EXPECT_EQ(local.script.clientsMade, 1) << "no reset at once after the wallet";
        // The approval, if any, falls at 1.0 s, inside the two seconds. The frames after it bring
        // the total to 2.5 s, by which time a missing answer must have led to a reset.
        local.Frames(10, 0.1); // one second
        if (answers) local.Client()->Approve({"0x0000000000000000000000000000000000000abc"}, 137);
        local.Frames(15, 0.1); // past the third check
        EXPECT_EQ(local.script.clientsMade, answers ? 1 : 2);
        EXPECT_EQ(local.hub.IsConnected(), answers);
        g_journal = &journal;
    }
}

TEST_F(OrchestratorTest, PauseResumeAndQuitReachTheMonosOnlyAfterInit) {
    Build();
    // Before Init the pause is neither passed on nor logged: the fake controllers have not been
    // initialized yet.
    rig.engine.SetPaused(true);
    rig.engine.SetPaused(false);
    EXPECT_TRUE(journal.lines.empty());
    EXPECT_FALSE(rig.Logged("Application Paused"));
    rig.Login();
    journal.lines.clear();
    rig.engine.SetPaused(true);
    rig.engine.SetPaused(false);
    EXPECT_TRUE(rig.Logged("Application Paused"));
    EXPECT_TRUE(rig.Logged("Application Continued"));
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"pause", "resume"}));
}

TEST_F(OrchestratorTest, TheRemoteSwitchOffDisposesTheSdkWhileTheGameGoesOn) {
    Build();
    rig.Login();
    journal.lines.clear();
    // An object that does not belong to the SDK, to show that switching off leaves the rest of the
    // scene alone.
    engine::GameObject& game = rig.engine.GetScene().CreateObject("Game");
    remoteValuesActivated.Invoke(); // still active: nothing changes
    EXPECT_TRUE(journal.lines.empty());

    // The lookup reads this flag when the event is raised, so it has to change before Invoke.
    remoteActive = false;
    remoteValuesActivated.Invoke(); // outside a frame the object goes at once
    rig.Frame();
    // The quit notice comes before any Dispose, so an IMono controller gets it while the others
    // are still usable. Then the controllers go in the order of registration, and the view last.
    EXPECT_EQ(journal.lines,
              (std::vector<std::string>{"quit", "dispose 1", "dispose mono", "dispose 2", "dispose view"}));
    EXPECT_EQ(rig.platformDisposals, 1);
    EXPECT_FALSE(rig.hub.IsInitialized());
    EXPECT_EQ(rig.engine.GetScene().Find("VeyraController"), nullptr);
    EXPECT_NE(rig.engine.GetScene().Find("Game"), nullptr);
    (void)game;
    rig.Login(); // a later login finds no SDK
    rig.Frames(3);
    // The count stays at one: neither the later login nor the further frames bring the SDK back or
    // dispose it a second time.
    EXPECT_EQ(rig.platformDisposals, 1);
}

TEST_F(OrchestratorTest, DebugKeyCBeforeInitOnlyAsksToWait) {
    Build(true);
    rig.engine.GetInput().FeedKey(engine::KeyCode::C, true);
    // N is held in the same tick as C. The C key is looked at first and ends the tick's key
    // handling before Init, so N must have no effect.
    rig.engine.GetInput().FeedKey(engine::KeyCode::N, true);
    int errors = 0;
    rig.hub.Error.Add([&](ErrorReason) { ++errors; });
    rig.Frame();
    EXPECT_TRUE(rig.Logged("Please wait until initialization completes. Try again in couple of seconds."));
    EXPECT_EQ(errors, 0) << "the other keys are not looked at in that tick";
    // Both keys are released and a frame passes, so that the press after the login counts as a new
    // one.
    rig.engine.GetInput().FeedKey(engine::KeyCode::C, false);
    rig.engine.GetInput().FeedKey(engine::KeyCode::N, false);
    rig.Frame();
    rig.Login();
    // After Init the same key connects a made-up wallet without involving the client.
    rig.engine.GetInput().FeedKey(engine::KeyCode::C, true);
    rig.Frame();
    EXPECT_TRUE(rig.hub.IsConnected());
    EXPECT_EQ(rig.hub.WalletData().WalletAddress, "0x1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e");
}

TEST_F(OrchestratorTest, NoWalletInstalledIsAnError) {
    // Added before Build, like the link in SetUp, so the controller is connected to this event
    // when it is made.
    rig.registry.Link(installed, &VeyraController::OnAnySupportedWalletInstalled);
    Build();
    rig.Login();
    std::vector<ErrorReason> errors;
    rig.hub.Error.Add([&](ErrorReason r) { errors.push_back(r); });
    installed.Invoke(true);
    EXPECT_TRUE(rig.hub.AnySupportedWalletInstalled());
    installed.Invoke(false);
    EXPECT_FALSE(rig.hub.AnySupportedWalletInstalled());
    EXPECT_TRUE(rig.Logged("Invoking No Wallet Error"));
    // A single entry for two calls: true raises no error, false raises NoWallet. No frame runs
    // here, so the error comes directly and not through the dispatcher.
    EXPECT_EQ(errors, (std::vector<ErrorReason>{ErrorReason::NoWallet}));
}

// A desktop build without a wallet app shows the session's URI as a code for the phone's wallet; phones and a
// desktop with a wallet app keep the deep link.
TEST_F(OrchestratorTest, OnlyADesktopWithoutAWalletAppShowsTheConnectionCode) {
    struct Case {
        // The code is expected in one case of four, a desktop without a wallet app. The other
        // three must open the deep link.
        bool desktop, installed, code;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.desktop ? "desktop" : "phone") + (c.installed ? " with" : " without"));
        SdkRig local;
        Journal j;
        g_journal = &j;
        VeyraControllerOptions options = local.Options();
        options.connectByCode = c.desktop;
        local.Build(std::move(options));
        local.Login();
        // Set on the hub after the login and before the press, since the choice between code and
        // link is made when the player presses.
        local.hub.SetAnySupportedWalletInstalled(c.installed);
        local.Client()->Prepare();
        std::vector<std::string> shown;
        local.hub.ConnectionCodeShown.Add([&](std::string uri) { shown.push_back(uri); });
        local.controller->OnConnectClicked();
        EXPECT_EQ(local.script.deepLinks, c.code ? 0 : 1);
        // Link and code exclude each other: whichever is used, the other must not appear.
        EXPECT_EQ(shown,
                  c.code ? std::vector<std::string>{local.Client()->ConnectionUri()} : std::vector<std::string>{});
        EXPECT_EQ(local.controller->ShowingConnectionCode(), c.code);
        EXPECT_FALSE(local.Logged("wc:topic")) << "the URI carries the key and stays out of the log";
        g_journal = &journal;
    }
}

TEST_F(OrchestratorTest, TheCodeFollowsTheWalletsAnswerAndAClosedCodeEndsItsSession) {
    // Builds the options by hand because the fixture's Build has no switch for connecting by code.
    VeyraControllerOptions options = rig.Options();
    options.viewController = &view;
    options.connectByCode = true;
    rig.Build(std::move(options));
    rig.Login();
    rig.Client()->Prepare();
    // Lets the events of the preparation pass before the handlers below are added, so they do not
    // end up in the list.
    rig.Frames(2);
    std::vector<std::string> events;
    rig.hub.ConnectionCodeShown.Add([&](std::string uri) { events.push_back("shown " + uri); });
    rig.hub.ConnectionCodeRejected.Add([&] { events.push_back("rejected"); });
    rig.hub.SocketDisconnected.Add([&] { events.push_back("socket disconnected"); });
    rig.hub.WalletConnectedToPolygon.Add([&](std::string a) { events.push_back("connected " + a); });

    rig.controller->OnConnectClicked();
    const std::string first = rig.Client()->ConnectionUri();
    // The player may switch away from the window while scanning: the session waits.
    rig.engine.SetPaused(true);
    rig.engine.SetPaused(false);
    EXPECT_EQ(rig.script.clientsMade, 1);
    // The wallet refuses: the code says so and stays until closed; closing it makes a fresh client.
    rig.Client()->Reject();
    // The test raises this event in place of the popup, which is how the controller learns that
    // the player closed the code. After a refusal the session is of no more use, so the close
    // brings a new client.
    rig.hub.ConnectionCodeClosed.Invoke();
    EXPECT_FALSE(rig.controller->ShowingConnectionCode());
    EXPECT_EQ(rig.script.clientsMade, 2);
    EXPECT_TRUE(rig.Logged("Connection code closed"));
    rig.Frames(2);
    rig.hub.ConnectionCodeClosed.Invoke(); // a second close changes nothing
    EXPECT_EQ(rig.script.clientsMade, 2);

    // The next press shows the fresh session's code; the approval connects as after a deep link.
    rig.Client()->Prepare();
    rig.controller->OnConnectClicked();
    const std::string second = rig.Client()->ConnectionUri();
    // Each client has a URI of its own, so the second press cannot show the code of the session
    // that was refused.
    EXPECT_NE(second, first);
    rig.Client()->Approve({"0x0000000000000000000000000000000000000abc"}, 137);
    EXPECT_TRUE(rig.hub.IsConnected());
    // Closing has two meanings: while the wallet has not approved it gives up the session, after
    // the approval it just puts the code away. Treating both alike would drop the wallet that has
    // just connected.
    rig.hub.ConnectionCodeClosed.Invoke(); // the popup closing itself on the approval
    EXPECT_EQ(rig.script.clientsMade, 2) << "the approved session lives on";
    rig.Frames(2);
    // The one socket disconnect belongs to the first client, replaced on closing. The approved
    // session adds none.
    EXPECT_EQ(events, (std::vector<std::string>{"shown " + first, "rejected", "socket disconnected", "shown " + second,
                                                "connected 0x0000000000000000000000000000000000000abc"}));
    EXPECT_EQ(rig.script.deepLinks, 0);
    // A refusal on the deep-link road is none of the code's business.
    rig.Client()->Reject();
    // No code is showing any more, so this refusal adds no "rejected" and the list keeps its five
    // entries.
    EXPECT_EQ(events.size(), 5u);
}

} // namespace

namespace {

TEST(VeyraControllerTemplate, InitializeMakesOneSdkObjectThatOutlivesSceneLoads) {
    SdkRig rig;
    int parts = 0;
    FakeView view;
    rig.registry.WalletConnectTemplate = sdk_test_support::ScriptedWalletConnectClient::TEMPLATE;
    // The callback runs when the SDK object is built, not here. It hangs a panel under the root
    // and supplies the view, which is why the options carry none.
    rig.registry.AddObjectPart([&](engine::GameObject& root, VeyraController& controller) {
        ++parts;
        root.GetScene().CreateObject("Panel", &root);
        controller.SetViewController(&view);
    });
    VeyraControllerOptions options = rig.Options();
    options.walletConnectTemplate.clear(); // the registry names it
    // Both templates must be registered before Initialize, which makes the SDK object from them,
    // with the client's name taken from the registry.
    sdk_test_support::ScriptedWalletConnectClient::Register(rig.engine.GetTemplates(), rig.script);
    VeyraController::RegisterTemplate(rig.engine.GetTemplates(), options);
    rig.engine.GetScene().RegisterScene("Level", [](engine::Scene& scene) { scene.CreateObject("Arena"); });
    rig.engine.Start("Level");

    VeyraController* first = VeyraController::Initialize(rig.engine);
    ASSERT_NE(first, nullptr);
    // The second call finds the existing controller and builds nothing, so parts stays at 1.
    EXPECT_EQ(VeyraController::Initialize(rig.engine), first) << "one per process";
    EXPECT_EQ(parts, 1);
    Journal j;
    // Set before the login because the view writes to the journal as soon as Init reaches it.
    g_journal = &j;
    rig.Login();
    EXPECT_FALSE(first->IsInitialized()) << "Init is subscribed before the first frame tick, not at creation";
    rig.Frame();
    // Loads the same scene again, which replaces its objects. The controller must come through and
    // still answer the next login.
    rig.engine.GetScene().LoadScene("Level");
    rig.Frame();
    EXPECT_EQ(VeyraController::Instance(), first);
    rig.Login();
    EXPECT_TRUE(first->IsInitialized());
    // This registry has no controllers, so the view's line is the only one, and it appears once
    // although there were two logins.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"init view"}));
    EXPECT_NE(first->WalletConnectInstance(), nullptr);
    // Quitting disposes the view while view and j still exist, and clears the instance, so a later
    // engine in the same process can start with none.
    rig.engine.Quit();
    EXPECT_EQ(VeyraController::Instance(), nullptr);
    g_journal = nullptr;
}

} // namespace
