// Two engines in one process, each with its SDK's panel and orchestrator made as the SDK's object makes them:
// what a panel's button, popup, list or widget raises stays in its own SDK, whichever SDK the static API
// reaches at that moment, and each SDK's remote switch removes only its own widgets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/frontend/HeadlessFrontend.h"
#include "engine/services/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "sdk/core/SdkRegistry.h"
#include "sdk/core/VeyraController.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletEvents.h"
#include "sdk/ui/ConnectWalletBehaviour.h"
#include "sdk/ui/NftImageBehaviour.h"
#include "sdk/ui/NftImagesView.h"
#include "sdk/ui/PopupBaseBehaviour.h"
#include "sdk/ui/VeyraPanelContent.h"
#include "sdk/ui/VeyraViewController.h"
#include "sdk/ui/VeyraWidget.h"
#include "sdk/ui/VeyraWidgetBase.h"
#include "tests/sdk/ui/PanelFixture.h"

namespace panel_test {
namespace {

engine::EngineConfig Quiet() {
    engine::EngineConfig config;
    config.consoleLog = false;
    return config;
}

// One engine with its SDK's object: the orchestrator and, from the panel's part of the registry, the panel.
struct Side {
    // What the engine's objects use lives longer than the engine.
    engine::Event<> loggedIn;
    std::vector<std::string> lines;
    engine::Engine engine{Quiet()};
    engine::HeadlessFrontend frontend{engine, 1.0f / 60};
    VeyraSdk& sdk = VeyraSdk::Of(engine);
    engine::GameObject* root = nullptr;
    VeyraController* orchestrator = nullptr;
    VeyraViewController* view = nullptr;

    explicit Side(VeyraWidgetBase::RemoteSwitch remote = {}) {
        sdk.Logger().SetTarget(&engine.GetLog());
        sdk.Logger().EnableVerboseLogging();
        engine.GetLog().AddSink([this](engine::LogLevel, std::string_view text) { lines.emplace_back(text); });
        std::string error;
        if (!VeyraPanelContent::Register(engine, engine::Resources(VEYRA_TEST_ASSETS), &error))
            throw std::runtime_error(error);
        frontend.Start();
        VeyraViewController::JoinSdk(sdk.Registry(), std::move(remote));
        VeyraControllerOptions options;
        options.loggedIn = &loggedIn;
        options.disposePlatform = [] {};
        root = &engine.GetScene().CreateObject("VeyraController");
        orchestrator = &root->AddComponent<VeyraController>(options);
        for (const SdkRegistry::ObjectPart& part : sdk.Registry().ObjectParts())
            part(*root, *orchestrator);
        view = root->GetComponentInChildren<VeyraViewController>(true);
        if (view == nullptr) throw std::runtime_error("no panel");
        sdk.Registry().Subscribe(*orchestrator);
        view->Init();
        // Connect is usable.
        sdk.Hub().SetIsSocketConnected(true);
        sdk.Hub().SetAnySupportedWalletInstalled(true);
    }
    ~Side() {
        sdk.Registry().Unsubscribe(*orchestrator);
        sdk.Logger().SetTarget(nullptr);
    }

    engine::GameObject& Object(const std::string& name) const {
        engine::GameObject* found = FindIn(*root, name);
        if (found == nullptr) throw std::runtime_error("no object " + name);
        return *found;
    }
    bool Click(const std::string& name) const { return Object(name).GetComponent<engine::Button>()->Click(); }
    int ConnectRequests() const { return CountHolding(lines, "IsConnected:"); }
};

TEST(TwoPanels, WhatAPanelRaisesStaysInItsOwnSdk) {
    Side a;
    Side b;
    // The static API reaches the other engine's SDK throughout: nothing below may go through it.
    a.sdk.MakeCurrent();
    int heardThroughTheFacade = 0;
    const auto facade = ConnectWalletBehaviour::ConnectWalletClicked().Add([&] { ++heardThroughTheFacade; });

    b.view->UnCollapsePanel();
    ASSERT_TRUE(b.Click("ConnectButton"));
    EXPECT_EQ(b.ConnectRequests(), 1) << "the press reaches its own orchestrator";
    EXPECT_EQ(a.ConnectRequests(), 0) << "and not the current SDK's";
    EXPECT_EQ(heardThroughTheFacade, 0);
    ConnectWalletBehaviour::ConnectWalletClicked().Remove(facade);

    // The other way round, from the facade's own engine.
    a.view->UnCollapsePanel();
    ASSERT_TRUE(a.Click("ConnectButton"));
    EXPECT_EQ(a.ConnectRequests(), 1);
    EXPECT_EQ(b.ConnectRequests(), 1);

    // A popup opened in one shows that panel's popup layer only.
    b.sdk.MakeCurrent();
    a.sdk.Hub().Error.Invoke(ErrorReason::Other);
    EXPECT_TRUE(a.Object("PopupsContainer").ActiveSelf());
    EXPECT_FALSE(b.Object("PopupsContainer").ActiveSelf());

    // The wallet part's list of one SDK fills that SDK's list; a pick there is stored by that SDK's orchestrator.
    a.sdk.MakeCurrent();
    b.sdk.Part<WalletEvents>().AllNftDatasUpdateCompleted.Invoke({Nft("1"), Nft("2")});
    b.view->OpenPanel(&b.Object("NftsListPanel"));
    ASSERT_EQ(b.view->NftImages()->Items().size(), 2u);
    EXPECT_TRUE(a.view->NftImages()->Items().empty());
    ASSERT_TRUE(b.view->NftImages()->Items()[1]->SelectButton()->Click());
    EXPECT_EQ(b.sdk.Hub().WalletData().SelectedNftData()->NftId, "2");
    EXPECT_EQ(a.sdk.Hub().WalletData().SelectedNftData()->NftId, "");
    EXPECT_TRUE(b.view->NftImages()->Items()[1]->Selected()) << "the mark follows its own orchestrator";

    // The host game's widget call goes to the current engine's panel.
    VeyraWidget::ChangeTopSideWidgetStatus().Invoke(true);
    EXPECT_TRUE(a.Object("VeyraTopSideWidget").ActiveSelf());
    EXPECT_FALSE(b.Object("VeyraTopSideWidget").ActiveSelf());
}

TEST(TwoPanels, EachSdksRemoteSwitchRemovesOnlyItsOwnWidgets) {
    struct Case {
        const char* what;
        bool disposed, active;
    };
    for (const Case& c :
         {Case{"remote controller already disposed", true, true}, Case{"remote values say off", false, false}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::function<void()>> pending;
        VeyraWidgetBase::RemoteSwitch off;
        off.isDisposed = [&c](VeyraSdk&) { return c.disposed; };
        off.subscribeToInit = [&pending](VeyraSdk&, std::function<void()> action) {
            pending.push_back(std::move(action));
        };
        off.isVeyraActive = [&c](VeyraSdk&) { return c.active; };
        // Each panel is made while the static API reaches the other engine's SDK.
        Side on;
        on.sdk.MakeCurrent();
        Side switchedOff(off);
        on.sdk.MakeCurrent();
        Side alsoOn;
        switchedOff.sdk.MakeCurrent();
        for (Side* side : {&on, &switchedOff, &alsoOn})
            side->Object("VeyraTopSideWidget").SetActive(true); // it sets itself up when first shown
        for (const std::function<void()>& ready : pending)
            ready();
        engine::Ref<engine::GameObject> widgets[3][2];
        Side* sides[3] = {&on, &switchedOff, &alsoOn};
        for (int i = 0; i < 3; ++i) {
            widgets[i][0] = FindIn(*sides[i]->root, "VeyraCollapsedWidget");
            widgets[i][1] = FindIn(*sides[i]->root, "VeyraTopSideWidget");
            sides[i]->frontend.RunFrames(1);
        }
        EXPECT_TRUE(widgets[0][0] && widgets[0][1]);
        EXPECT_FALSE(widgets[1][0] || widgets[1][1]);
        EXPECT_TRUE(widgets[2][0] && widgets[2][1]);
    }
}

} // namespace
} // namespace panel_test
