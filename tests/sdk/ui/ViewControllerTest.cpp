/*
 * Drives the panel of PanelFixture through hub events, static events and button clicks, and checks
 * which sub-panel, popup or widget is active afterwards. Most tests put the hub into a state,
 * raise the event that belongs to it and compare Current() and Shown() with the expected name, so
 * the view's own record and the objects on screen must agree. The static calls, the platform
 * client and the process locale are shared beyond one panel. A test that changes the client or the
 * locale therefore puts it back, and the table tests rebuild the panel for each case.
 */
#include <clocale>
#include <cstdio>
#include <functional>
#include <locale>
#include <sstream>

#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "platform/client/SolvoPlatformClient.h"
#include "sdk/core/Extentions.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletEvents.h"
#include "sdk/ui/NftSelectionPanelBehaviour.h"
#include "sdk/ui/PanelButtons.h"
#include "sdk/ui/PopupBaseBehaviour.h"
#include "sdk/ui/RewardBehaviour.h"
#include "sdk/ui/VeyraWidget.h"
#include "sdk/ui/VeyraWidgetBase.h"
#include "tests/sdk/ui/PanelFixture.h"

namespace panel_test {
namespace {

using ViewControllerTest = PanelFixture;

TEST_F(ViewControllerTest, AfterInitThePanelIsCollapsedOnTheNotConnectedSubPanel) {
    EXPECT_FALSE(view->GetGameObject().ActiveSelf());
    EXPECT_EQ(Current(), NOT_CONNECTED);
    // The whole list is compared, so a second sub-panel left active fails here even when Current()
    // is right.
    EXPECT_EQ(Shown(), std::vector<std::string>{NOT_CONNECTED});
    EXPECT_TRUE(view->IsInitialized());
}

// The SDK initialises after the backend login, a second or more after start-up: till then nothing of the
// expanded panel shows, only the collapsed widget.
TEST_F(ViewControllerTest, BeforeInitThePanelIsAlreadyCollapsed) {
    // A second copy is made because the fixture's own panel has already been through Init(), which
    // this copy never gets.
    engine::GameObject* fresh = engine.GetScene().Instantiate(VeyraPanelContent::PANEL_TEMPLATE);
    ASSERT_NE(fresh, nullptr);
    VeyraViewController* uninitialised = fresh->GetComponentInChildren<VeyraViewController>(true);
    ASSERT_NE(uninitialised, nullptr);
    // Frames run before the checks, so that a start-up step which showed the panel late would be
    // noticed.
    frontend.RunFrames(2);
    EXPECT_FALSE(uninitialised->GetGameObject().ActiveInHierarchy());
    EXPECT_FALSE(uninitialised->IsInitialized());
    engine::GameObject* collapsed = Find(*fresh, "VeyraCollapsedWidget");
    ASSERT_NE(collapsed, nullptr);
    EXPECT_TRUE(collapsed->ActiveInHierarchy());
    engine.GetScene().DestroyImmediate(fresh);
}

// Each wallet and NFT state opens its sub-panel, and only that one.
TEST_F(ViewControllerTest, EachWalletAndNftStateOpensItsSubPanel) {
    // The steps below use this reference after each ResetHub(), so it holds as long as ResetHub()
    // clears the hub in place and does not replace it.
    VeyraHub& hub = VeyraController::Hub();
    const std::string address = "0x1111111111111111111111111111111111111111";
    struct Case {
        const char* what;
        std::function<void()> steps;
        const char* expected;
    } cases[] = {
        {"expanded while not connected", [&] { view->UnCollapsePanel(); }, NOT_CONNECTED},
        {"connected on Polygon with a selected NFT",
         [&] {
             // The selection is stored before the connection event, because that event is what
             // picks the sub-panel here. Without a selection at that moment the panel stays on
             // NOT_CONNECTED, as the next case shows.
             hub.WalletData().SetSelectedNftData(Nft("7"));
             Connect(address);
         },
         NFT_SELECTED},
        {"connected on Polygon without a selection: nothing changes on the event", [&] { Connect(address); },
         NOT_CONNECTED},
        {"expanded on Polygon without a selection",
         [&] {
             Connect(address);
             // The connection event alone left NOT_CONNECTED open; the expansion looks at the
             // wallet again and moves on.
             view->UnCollapsePanel();
         },
         NO_NFT_SELECTED},
        {"expanded with a selected NFT",
         [&] {
             Connect(address);
             // The selection comes after the connection event this time, so the expansion has to
             // find it.
             hub.WalletData().SetSelectedNftData(Nft("7"));
             view->UnCollapsePanel();
         },
         NFT_SELECTED},
        {"connected on chain 1", [&] { Connect(address, 1); }, NOT_POLYGON},
        {"expanded while on chain 1",
         [&] {
             Connect(address, 1);
             // Connecting on chain 1 has already opened NOT_POLYGON. Going back by hand makes sure
             // that the expansion itself picks it again.
             view->OpenPanel(&Object(NOT_CONNECTED));
             view->UnCollapsePanel();
         },
         NOT_POLYGON},
        {"disconnected after chain 1",
         [&] {
             Connect(address, 1);
             // The flag is cleared before the event is raised, so whoever hears the event and asks
             // the hub finds the wallet disconnected.
             hub.SetIsConnected(false);
             hub.WalletDisconnected.Invoke(address);
         },
         NOT_CONNECTED},
        {"the NFT selection button", [&] { NftSelectionPanelBehaviour::NftSelectionPanelClicked().Invoke(); },
         NFT_LIST},
        {"the list's back button on Polygon without a selection",
         [&] {
             Connect(address);
             NftSelectionPanelBehaviour::NftSelectionPanelClicked().Invoke();
             // Back does not return to the sub-panel that was open before the list, which was
             // NOT_CONNECTED: it picks one anew from the wallet's state.
             CloseNftPanelBehaviour::CloseNftPanelClicked().Invoke();
         },
         NO_NFT_SELECTED},
        {"a saved wallet restored with its NFT id",
         [&] {
             // The id is written straight into the stored data, without SetSelectedNftData(): a
             // non-empty id is enough to count as a selection.
             hub.WalletData().SelectedNftData()->NftId = "9";
             Connect(address);
             view->UnCollapsePanel();
         },
         NFT_SELECTED},
    };
    for (const Case& c : cases) {
        // The hub is reset before the panel is built, so the new panel never sees the wallet of
        // the case before.
        ResetHub();
        BuildPanel();
        c.steps();
        EXPECT_EQ(Current(), c.expected) << c.what;
        EXPECT_EQ(Shown(), std::vector<std::string>{c.expected}) << c.what;
    }
}

// Zero picks HAS_NO_NFT, a positive count picks NO_NFT_SELECTED or NFT_SELECTED by the stored
// selection, and -1 leaves HAS_NO_NFT standing.
TEST_F(ViewControllerTest, TheNftCountPicksTheSubPanelUnlessTheListIsOpen) {
    VeyraHub& hub = VeyraController::Hub();
    Connect("0x2222222222222222222222222222222222222222");
    // The count is raised directly on the current SDK's wallet part, so no contract is read.
    auto count = [](int n) { VeyraSdk::Current().Part<WalletEvents>().WalletNftCountReceived.Invoke(n); };

    count(0);
    EXPECT_EQ(Current(), HAS_NO_NFT);
    view->CollapsePanel();
    // An expansion picks the sub-panel again, and a connected wallet without a selection would
    // normally get NO_NFT_SELECTED. The zero count has to be remembered for this to hold.
    view->UnCollapsePanel();
    EXPECT_EQ(Current(), HAS_NO_NFT) << "a later expansion keeps it";
    count(-1);
    EXPECT_EQ(Current(), HAS_NO_NFT);

    count(3);
    EXPECT_EQ(Current(), NO_NFT_SELECTED);
    NftSelectionPanelBehaviour::NftSelectionPanelClicked().Invoke();
    // The same count that gave NO_NFT_SELECTED a moment ago arrives again, as after a refresh, and
    // must not throw the player out of the list.
    count(3);
    EXPECT_EQ(Current(), NFT_LIST) << "the open list stays open";
    count(0);
    EXPECT_EQ(Current(), HAS_NO_NFT) << "an empty wallet closes even the list";

    hub.WalletData().SetSelectedNftData(Nft("4"));
    count(2);
    EXPECT_EQ(Current(), NFT_SELECTED);
}

TEST_F(ViewControllerTest, ThePopupLayerFollowsTheLastOpeningOrClosing) {
    engine::GameObject& layer = Object("PopupsContainer");
    PopupBaseBehaviour* error = Object("ErrorPopup").GetComponent<PopupBaseBehaviour>();
    PopupBaseBehaviour* browser = Object("OpenYourBrowserPopup").GetComponent<PopupBaseBehaviour>();
    ASSERT_NE(error, nullptr);
    ASSERT_NE(browser, nullptr);
    EXPECT_FALSE(layer.ActiveSelf());
    EXPECT_TRUE(Logged("[PopupBaseBehaviour] Popup Initialized:ErrorPopup, Not Opened"));

    VeyraController::Error().Invoke(ErrorReason::Other);
    EXPECT_TRUE(layer.ActiveSelf());
    EXPECT_TRUE(error->GetGameObject().ActiveSelf());
    EXPECT_EQ(Object("ErrorDescription").GetComponent<engine::Text>()->GetText(),
              "Something went wrong, please check your internet and restart the app.");
    // The layer does not count its open popups. Two are open after this line, and closing one of
    // them hides the layer for both.
    browser->Open();
    browser->Close();
    EXPECT_FALSE(layer.ActiveSelf()) << "hidden although the error popup is still open";
    EXPECT_TRUE(error->GetGameObject().ActiveSelf());
    EXPECT_TRUE(Logged("[PopupBaseBehaviour] Popup Closed:OpenYourBrowserPopup"));

    // The close button of a popup closes that popup (popups show while the panel is expanded).
    view->UnCollapsePanel();
    // The layer went away with the browser popup, so the error popup is opened once more to bring
    // it back before its button is pressed.
    error->Open();
    ASSERT_TRUE(Object("ErrorPopupCloseButton").GetComponent<engine::Button>()->Click());
    EXPECT_FALSE(error->GetGameObject().ActiveSelf());
}

TEST_F(ViewControllerTest, EachErrorOpensOnlyItsPopup) {
    engine::GameObject& error = Object("ErrorPopup");
    engine::GameObject& noWallet = Object("NoSupportedWalletPopup");
    VeyraController::Error().Invoke(ErrorReason::NoWallet);
    EXPECT_TRUE(noWallet.ActiveSelf());
    EXPECT_FALSE(error.ActiveSelf());
    // Each popup is closed before the next error, so one that is found active can only have been
    // opened by that error.
    noWallet.GetComponent<PopupBaseBehaviour>()->Close();
    VeyraController::Error().Invoke(ErrorReason::Other);
    EXPECT_TRUE(error.ActiveSelf());
    EXPECT_FALSE(noWallet.ActiveSelf());
    error.GetComponent<PopupBaseBehaviour>()->Close();
    // None is a valid reason to raise and opens neither popup.
    VeyraController::Error().Invoke(ErrorReason::None);
    EXPECT_FALSE(error.ActiveSelf());
    EXPECT_FALSE(noWallet.ActiveSelf());
}

TEST_F(ViewControllerTest, TheDisconnectButtonInItsPopupClosesItAndAsksForTheDisconnection) {
    auto orchestrator = LinkOrchestrator();
    Connect("0x3333333333333333333333333333333333333333");
    // A connected wallet without a selection expands to NO_NFT_SELECTED, the sub-panel whose
    // disconnect button is pressed next.
    view->UnCollapsePanel();
    ASSERT_TRUE(Object("NoNftSelectedDisconnectButton").GetComponent<engine::Button>()->Click());
    engine::GameObject& popup = Object("DisconnectWalletPopup");
    EXPECT_TRUE(popup.ActiveInHierarchy());
    ASSERT_TRUE(Object("DisconnectConfirmButton").GetComponent<engine::Button>()->Click());
    EXPECT_FALSE(popup.ActiveSelf());
    EXPECT_FALSE(Object("PopupsContainer").ActiveSelf());
    EXPECT_EQ(DisconnectRequests(), 1) << "the orchestrator hears the button";
    // The controller ends with this test, so its subscriptions are taken back while it still
    // exists.
    orchestrator->registry.Unsubscribe(*orchestrator->controller);
}

TEST_F(ViewControllerTest, CollapseAndExpandButtons) {
    ASSERT_TRUE(Object("UncollapseButton").GetComponent<engine::Button>()->Click());
    EXPECT_TRUE(view->GetGameObject().ActiveSelf());
    ASSERT_TRUE(Object("CollapseButton").GetComponent<engine::Button>()->Click());
    EXPECT_FALSE(view->GetGameObject().ActiveSelf());
    // The static event expands the panel just as the button does, with no button involved.
    OpenPanelUncollapsed::OpenPanelUncollapsedClicked().Invoke();
    EXPECT_TRUE(view->GetGameObject().ActiveSelf());
}

TEST_F(ViewControllerTest, LiftsWaitForThePlatformClientAndTheCollapsedWidgetForTheSdk) {
    engine::RectTransform& container = *Object("ParentContainer").GetComponent<engine::RectTransform>();
    engine::RectTransform& collapsed = *Object("VeyraCollapsedWidget").GetComponent<engine::RectTransform>();
    const float x = collapsed.AnchoredPosition().x;
    // The client is one instance for the whole process. It is set to a known state here and put
    // back to uninitialised at the end, so other tests don't depend on the order they run in.
    Solvo::Platform::PlatformClient& client = Solvo::Platform::SolvoPlatformClient::Instance();
    client.SetInitialized(false);
    VeyraWidget::AdjustHeightForBanner(120);
    EXPECT_TRUE(Logged("[VeyraSDK]|[VeyraWidget] Solvo Platform not initialized yet."));
    EXPECT_EQ(container.OffsetMin().y, 0);
    EXPECT_EQ(collapsed.AnchoredPosition().y, 0);

    client.SetInitialized(true);
    // The two objects are lifted in different ways: the container's lower edge moves up to 120
    // while its top stays, which makes it shorter, and the collapsed widget moves as a whole.
    VeyraWidget::AdjustHeightForBanner(120);
    EXPECT_EQ(container.OffsetMin().y, 120) << "the panel lifts at once";
    EXPECT_EQ(container.OffsetMax().y, 0) << "its top stays";
    EXPECT_EQ(collapsed.AnchoredPosition().y, 0) << "not logged in: the widget waits";
    // The flag is set before the event, so a listener that asks the hub during the event sees an
    // initialised SDK.
    VeyraController::Hub().SetIsInitialized(true);
    VeyraController::Hub().Initialized.Invoke();
    EXPECT_EQ(collapsed.AnchoredPosition().y, 120) << "applied when the SDK has initialised";
    EXPECT_EQ(collapsed.AnchoredPosition().x, x);

    VeyraWidget::ResetVeyraUI();
    EXPECT_EQ(container.OffsetMin().y, 0);
    VeyraWidget::EnableTopSideWidget();
    EXPECT_TRUE(Object("VeyraTopSideWidget").ActiveSelf());
    VeyraWidget::DisableTopSideWidget();
    EXPECT_FALSE(Object("VeyraTopSideWidget").ActiveSelf());
    client.SetInitialized(false);
}

// A host game on a device whose language writes "12,5".
class CommaDecimals : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // One character of value 3 means groups of three digits, repeated to the left, so 1234.5 is
    // written as 1.234,5.
    std::string do_grouping() const override { return "\3"; }
};

// The process's locales are the host's: the SDK writes and reads its numbers itself and leaves them alone.
TEST_F(ViewControllerTest, TheSdkUsesADecimalPointAndLeavesTheHostsLocaleAlone) {
    // Making this object installs the comma locale and keeps the previous one; its destructor puts
    // that back even when an assertion leaves the test early.
    struct Restore {
        // The locale owns the new facet and deletes it. A locale combined with a facet like this
        // has no name, so making it global does not touch the C locale, which is why LC_NUMERIC is
        // set separately below.
        std::locale cpp = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
        ~Restore() {
            std::locale::global(cpp);
            std::setlocale(LC_NUMERIC, "C");
        }
    } restore;
    // The C side needs a comma locale on the machine; without one only the C++ side is tried.
    const bool cComma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    // A failed setlocale() leaves the C locale as it was, so the printf checks at the end are
    // skipped and not failed.
    if (!cComma) std::printf("[  NOTE    ] no de_DE.UTF-8 locale: the C side is not tried\n");

    // The panel is built again under the comma locale, so its set-up runs under it as well as its
    // events.
    BuildPanel();
    // The toast shows the second amount. Read with a plain strtod() under a German C locale, 12.5
    // would stop at the point and give 12.
    VeyraSdk::Current().Part<WalletEvents>().RewardsForLevelReceived.Invoke("22.5", "12.5");
    std::string toast;
    // Without a RewardBehaviour in the scene the text stays empty and the check below fails; with
    // several, the last one found counts.
    for (RewardBehaviour* r : engine.GetScene().FindObjectsOfType<RewardBehaviour>())
        toast = Find(r->GetGameObject(), "RewardAmountText")->GetComponent<engine::Text>()->GetText();
    EXPECT_EQ(toast, "+12.5 tokens earned!");
    EXPECT_EQ(Extentions::ZeroIfEmptyOrNull("12.5"), "12.5") << "read with a point";
    EXPECT_EQ(Extentions::ZeroIfEmptyOrNull("12,5"), "0") << "a comma is not the SDK's separator";

    // A stream takes the global locale when it is made, so this one shows whether the comma locale
    // is still in place after the SDK's work.
    std::ostringstream host;
    host << 1234.5;
    EXPECT_EQ(host.str(), "1.234,5") << "the host's C++ numbers";
    if (cComma) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.2f", 12.5);
        EXPECT_STREQ(buffer, "12,50") << "the host's printf";
        // A null name asks for the current setting without changing it.
        EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "de_DE.UTF-8");
    }
}

} // namespace
} // namespace panel_test

namespace panel_test {
namespace {

// The collapsed and top-side widgets go when the remote flag switches the SDK off.
TEST_F(ViewControllerTest, WidgetsRemoveThemselvesWhenTheSdkIsSwitchedOffRemotely) {
    VeyraWidgetBase::RemoteSwitch& remote = VeyraWidgetBase::Remote(VeyraSdk::Of(engine));
    bool disposed = false, active = true;
    std::vector<std::function<void()>> pending;
    // The functions read the two variables when they are called, so they are set once and each
    // case only changes the values.
    remote.isDisposed = [&](VeyraSdk&) { return disposed; };
    // The action is kept and not run, which lets the test choose the moment when the remote values
    // arrive.
    remote.subscribeToInit = [&](VeyraSdk&, std::function<void()> action) { pending.push_back(std::move(action)); };
    remote.isVeyraActive = [&](VeyraSdk&) { return active; };
    // The widgets go when the remote controller is disposed or the flag is off. In the last case
    // the flag still says on, and being disposed is enough.
    struct Case {
        const char* what;
        bool disposed, active;
        bool gone;
    } cases[] = {
        {"remote values say on", false, true, false},
        {"remote values say off", false, false, true},
        {"remote controller already disposed", true, true, true},
    };
    for (const Case& c : cases) {
        disposed = c.disposed;
        active = c.active;
        // Actions left from the case before belong to widgets of the panel that is about to be
        // replaced, so they are dropped before the new widgets subscribe.
        pending.clear();
        BuildPanel();
        // A widget may be gone as soon as it is made.
        engine::Ref<engine::GameObject> collapsed(Find(*panel, "VeyraCollapsedWidget"));
        // A Ref turns false when its object is destroyed, which is how the checks below tell that
        // a widget has gone.
        engine::Ref<engine::GameObject> topSide(Find(*panel, "VeyraTopSideWidget"));
        if (topSide) topSide->SetActive(true); // it sets itself up when first shown
        for (const std::function<void()>& ready : pending)
            ready();
        // One frame passes before the checks, so a removal that waits for the frame to end has
        // taken place.
        frontend.RunFrames(1);
        EXPECT_EQ(!collapsed, c.gone) << c.what;
        EXPECT_EQ(!topSide, c.gone) << c.what;
        EXPECT_TRUE(view->GetGameObject().IsAlive()) << "the panel itself stays";
    }
}

} // namespace
} // namespace panel_test
