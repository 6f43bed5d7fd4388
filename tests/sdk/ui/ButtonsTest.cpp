/*
 * Checks that the SDK's panel behaviours follow the wallet state: which buttons can be pressed,
 * what the status line says and which objects are shown. A behaviour takes its first state from
 * the hub when its object is activated and then follows events, so each test sets the hub before
 * making an object and raises events after. The tests mostly play the orchestrator themselves,
 * changing a hub flag and then invoking the matching event. Objects made here are remembered and
 * destroyed ahead of the base fixture's teardown. The last test instead clicks a button of the
 * fixture's own panel and reads the analytics through a recording sink.
 */
#include "RecordingSink.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "sdk/analytics/VeyraAnalytics.h"
#include "sdk/core/IAnalytic.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletEvents.h"
#include "sdk/ui/ConnectWaitBehaviours.h"
#include "sdk/ui/ConnectWalletBehaviour.h"
#include "sdk/ui/NftSelectionPanelBehaviour.h"
#include "sdk/ui/VisibilityBehaviours.h"
#include "tests/sdk/ui/PanelFixture.h"

namespace panel_test {
namespace {

class ButtonsTest : public PanelFixture {
protected:
    // A button with the behaviour, made active now (its creation).
    template <class T> engine::Button& MakeButton() {
        engine::GameObject& o = engine.GetScene().CreateObject("Button");
        // Kept inactive until its parts are in place, so that T comes alive with the Button
        // already beside it and reads the hub as the test has just set it.
        o.SetActive(false);
        o.AddComponent<engine::RectTransform>();
        engine::Button& button = o.AddComponent<engine::Button>();
        o.AddComponent<T>();
        o.SetActive(true);
        made.push_back(&o);
        return button;
    }
    // The same for a T that needs no Button; with engine::Text it simply gives a line of text to
    // which a behaviour can be added later.
    template <class T> engine::GameObject& MakeObject() {
        engine::GameObject& o = engine.GetScene().CreateObject("Shown");
        o.SetActive(false);
        o.AddComponent<T>();
        o.SetActive(true);
        made.push_back(&o);
        return o;
    }
    void TearDown() override {
        for (engine::GameObject* o : made)
            engine.GetScene().DestroyImmediate(o);
        PanelFixture::TearDown();
    }
    // Plain pointers to objects the scene holds. A test that destroys one itself must also take it
    // out of here, or TearDown would destroy it a second time.
    std::vector<engine::GameObject*> made;
};

TEST_F(ButtonsTest, TheConnectButtonNeedsAReadyBridgeAndAnInstalledWallet) {
    VeyraHub& hub = VeyraController::Hub();
    struct Case {
        // All four combinations of the two flags; only a connected socket together with an
        // installed wallet gives a usable button.
        bool socket, installed, usable;
    } atCreation[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    for (const Case& c : atCreation) {
        hub.SetIsSocketConnected(c.socket);
        hub.SetAnySupportedWalletInstalled(c.installed);
        EXPECT_EQ(MakeButton<ConnectWalletBehaviour>().Interactable(), c.usable)
            << "socket " << c.socket << ", installed " << c.installed;
    }

    hub.SetIsSocketConnected(true);
    hub.SetAnySupportedWalletInstalled(false);
    // Made while no wallet is installed, so it starts out unusable; the two WalletPrepared events
    // that follow show that the installed flag is read again each time.
    engine::Button& button = MakeButton<ConnectWalletBehaviour>();
    hub.WalletPrepared.Invoke();
    EXPECT_FALSE(button.Interactable()) << "no wallet app: still not usable after the client is prepared";
    hub.SetAnySupportedWalletInstalled(true);
    hub.WalletPrepared.Invoke();
    EXPECT_TRUE(button.Interactable());

    int clicks = 0;
    // The event is reached through a static accessor and the handler captures a local by
    // reference, so the token is used to remove it before the test ends.
    auto token = ConnectWalletBehaviour::ConnectWalletClicked().Add([&] { ++clicks; });
    auto orchestrator = LinkOrchestrator();
    ASSERT_TRUE(button.Click());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ConnectRequests(), 1) << "the orchestrator hears the button";
    EXPECT_FALSE(button.Interactable()) << "disabled at once";
    // Click reports false on a button that is not interactable, so a second press cannot raise the
    // event again.
    EXPECT_FALSE(button.Click());
    hub.WalletPrepared.Invoke();
    EXPECT_TRUE(button.Interactable()) << "until the next client is prepared";
    hub.SocketDisconnected.Invoke();
    EXPECT_FALSE(button.Interactable());
    ConnectWalletBehaviour::ConnectWalletClicked().Remove(token);
    orchestrator->registry.Unsubscribe(*orchestrator->controller);
}

// While a press waits for the wallet the panel says so and offers a cancel; how the wait ended is said, and a
// refusal makes connect usable again at once (the others wait for the fresh client).
TEST_F(ButtonsTest, TheConnectWaitIsShownWithACancelAndItsEndIsSaid) {
    VeyraHub& hub = VeyraController::Hub();
    hub.SetIsSocketConnected(true);
    hub.SetAnySupportedWalletInstalled(true);
    engine::Button& connect = MakeButton<ConnectWalletBehaviour>();
    engine::Button& cancel = MakeButton<CancelConnectBehaviour>();
    engine::GameObject& status = MakeObject<engine::Text>();
    // Switched off again so that the status behaviour wakes with the Text already there, as in
    // MakeButton.
    status.SetActive(false);
    status.AddComponent<ConnectStatusBehaviour>();
    status.SetActive(true);
    const engine::Text& line = *status.GetComponent<engine::Text>();
    EXPECT_FALSE(cancel.GetGameObject().ActiveSelf()) << "no wait, no cancel";
    EXPECT_EQ(line.GetText(), "");

    int cancels = 0;
    auto token = CancelConnectBehaviour::CancelConnectClicked().Add([&] { ++cancels; });
    struct Case {
        ConnectWaitEnd end;
        std::string said;
        bool connectUsable;
    };
    // Every round needs a usable connect button for its first Click; the WalletPrepared at the end
    // of the round before provides it.
    for (const Case& c : {Case{ConnectWaitEnd::TimedOut, ConnectStatusBehaviour::TIMED_OUT, false},
                          Case{ConnectWaitEnd::Refused, ConnectStatusBehaviour::REFUSED, true},
                          Case{ConnectWaitEnd::Cancelled, "", false}, Case{ConnectWaitEnd::Connected, "", false}}) {
        SCOPED_TRACE(int(c.end));
        ASSERT_TRUE(connect.Click());
        // The flag goes up before the event, so a handler that looks at the hub during
        // ConnectWaiting already sees the wait.
        hub.SetAwaitingWallet(true);
        hub.ConnectWaiting.Invoke();
        hub.WalletPrepared.Invoke(); // the fresh client of a press on a stale request
        EXPECT_FALSE(connect.Interactable()) << "not while waiting";
        EXPECT_TRUE(cancel.GetGameObject().ActiveSelf());
        EXPECT_EQ(line.GetText(), ConnectStatusBehaviour::WAITING);
        // Lowered before ConnectWaitEnded for the same reason: after Refused the button must be
        // usable as soon as that event returns, whereas after TimedOut it stays disabled until
        // WalletPrepared.
        hub.SetAwaitingWallet(false);
        hub.ConnectWaitEnded.Invoke(c.end);
        EXPECT_FALSE(cancel.GetGameObject().ActiveSelf());
        EXPECT_EQ(line.GetText(), c.said);
        EXPECT_EQ(connect.Interactable(), c.connectUsable);
        hub.WalletPrepared.Invoke();
        EXPECT_TRUE(connect.Interactable()) << "the next press starts afresh";
    }
    // A wait begun without a press of connect, just to bring the cancel button back so it can be
    // clicked.
    hub.SetAwaitingWallet(true);
    hub.ConnectWaiting.Invoke();
    ASSERT_TRUE(cancel.Click());
    EXPECT_EQ(cancels, 1);
    hub.SetAwaitingWallet(false);
    CancelConnectBehaviour::CancelConnectClicked().Remove(token);
}

TEST_F(ButtonsTest, TheNftSelectionButtonNeedsAWalletAndThenNfts) {
    EXPECT_FALSE(MakeButton<NftSelectionPanelBehaviour>().Interactable());
    VeyraController::Hub().WalletData().WalletAddress = "0x5555555555555555555555555555555555555555";
    // A known address with no count received yet is enough; after that the count decides, 0
    // disabling the button and 1 enabling it.
    engine::Button& button = MakeButton<NftSelectionPanelBehaviour>();
    EXPECT_TRUE(button.Interactable());
    VeyraSdk::Current().Part<WalletEvents>().WalletNftCountReceived.Invoke(0);
    EXPECT_FALSE(button.Interactable());
    VeyraSdk::Current().Part<WalletEvents>().WalletNftCountReceived.Invoke(1);
    EXPECT_TRUE(button.Interactable());
}

TEST_F(ButtonsTest, VisibilityFollowsTheWalletAndTheSelection) {
    VeyraHub& hub = VeyraController::Hub();
    const std::string address = "0x6666666666666666666666666666666666666666";
    engine::GameObject& onConnect = MakeObject<ActivateUponWalletConnect>();
    engine::GameObject& offConnect = MakeObject<DeactivateUponWalletConnect>();
    engine::GameObject& onSelection = MakeObject<ActivateUponNftSelection>();
    engine::GameObject& offSelection = MakeObject<DeactivateUponNftSelection>();
    // Order: shown on connect, hidden on connect, shown on selection, hidden on selection. A
    // connected wallet with nothing selected reads {true, false, false, true}.
    auto state = [&]() {
        return std::vector<bool>{onConnect.ActiveSelf(), offConnect.ActiveSelf(), onSelection.ActiveSelf(),
                                 offSelection.ActiveSelf()};
    };
    EXPECT_EQ(state(), (std::vector<bool>{false, true, false, true})) << "no wallet";

    hub.WalletConnectedToNotPolygon.Invoke(address, 1);
    EXPECT_EQ(state(), (std::vector<bool>{false, true, false, true})) << "another chain changes nothing";
    // The object to be shown is inactive at this moment, so its behaviour has to keep listening
    // while its object is switched off.
    hub.WalletConnectedToPolygon.Invoke(address);
    EXPECT_EQ(state(), (std::vector<bool>{true, false, false, true})) << "connected";
    hub.NftSelected.Invoke(Nft("1"));
    EXPECT_EQ(state(), (std::vector<bool>{true, false, true, false})) << "selected";
    // Disconnecting turns back the selection pair as well, though no event about the selection is
    // raised.
    hub.WalletDisconnected.Invoke(address);
    EXPECT_EQ(state(), (std::vector<bool>{false, true, false, true})) << "disconnected";

    // Made while a wallet and a selection are known.
    hub.WalletData().WalletAddress = address;
    // No event follows, so the four new objects can only learn of the wallet and the selection
    // from the hub's data.
    hub.WalletData().SetSelectedNftData(Nft("2"));
    EXPECT_TRUE(MakeObject<ActivateUponWalletConnect>().ActiveSelf());
    EXPECT_FALSE(MakeObject<DeactivateUponWalletConnect>().ActiveSelf());
    EXPECT_TRUE(MakeObject<ActivateUponNftSelection>().ActiveSelf());
    EXPECT_FALSE(MakeObject<DeactivateUponNftSelection>().ActiveSelf());

    // A destroyed one is never called again.
    engine.GetScene().DestroyImmediate(&onSelection);
    // The reference is used only for its address here, to find the entry that TearDown must not
    // destroy again.
    made.erase(std::find(made.begin(), made.end(), &onSelection));
    // Nothing is expected of the result: the test passes if the call does not reach the destroyed
    // behaviour.
    hub.NftSelected.Invoke(Nft("3"));
}

} // namespace
} // namespace panel_test

namespace panel_test {
namespace {

// The get-a-wallet button opens its popup and tells analytics, with the layout's event name and parameter.
TEST_F(ButtonsTest, ACustomUiEventButtonSendsItsEvent) {
    std::vector<std::pair<std::string, EventParameters>> events;
    Analytics::VeyraAnalyticsOptions options;
    // The sink writes into the local vector through a pointer, so the closing Configure({}) puts
    // empty options in place before the vector goes.
    options.makeSinks = [&events](Analytics::VeyraAnalytics&) {
        std::vector<std::unique_ptr<IAnalytic>> sinks;
        sinks.push_back(std::make_unique<sdk_test_support::RecordingSink>(&events));
        return sinks;
    };
    Analytics::VeyraAnalytics::Configure(std::move(options));
    view->UnCollapsePanel();
    ASSERT_TRUE(Object("GetWalletButton").GetComponent<engine::Button>()->Click());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "Get_Wallet_Clicked");
    EXPECT_EQ(events[0].second.Get("screen"), "not_connected") << "the layout's parameter, after the common ones";
    EXPECT_TRUE(Object("OpenYourBrowserPopup").ActiveInHierarchy());
    Analytics::VeyraAnalytics::Configure({});
}

} // namespace
} // namespace panel_test
