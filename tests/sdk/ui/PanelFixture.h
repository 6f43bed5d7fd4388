/*
 * Sets up an engine, its log and the panel for a test, and gives tests the means to raise wallet
 * state and look at the outcome. SetUp makes this engine's SDK the current one before the static
 * calls are used, and registers the content before the panel is built from it. Tests then find
 * objects by name and search the captured log lines. TearDown undoes the shared parts while the
 * engine still exists.
 */
#pragma once
// A headless engine with the SDK panel built from the shipped content, an SDK of its own behind the static API,
// and the orchestrator's part of a selection played by the fixture (store the record, announce it).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/frontend/HeadlessFrontend.h"
#include "engine/services/Resources.h"
#include "sdk/core/SdkRegistry.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraController.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/ui/NftImageBehaviour.h"
#include "sdk/ui/VeyraPanelContent.h"
#include "sdk/ui/VeyraViewController.h"

namespace panel_test {

using namespace VeyraSDK::Scripts;
using namespace VeyraSDK::Scripts::UI;

// Makes a new record per call: two with the same id are still different pointers, which the
// selection tests rely on.
inline NftDataPtr Nft(const std::string& id, int window = 5, const std::string& balance = "10") {
    auto nft = std::make_shared<NftData>();
    nft->NftId = id;
    nft->RemainingRewardWindow = window;
    nft->NftBalance = balance;
    return nft;
}

// The object of that name in the subtree, depth first; none when there is none.
inline engine::GameObject* FindIn(engine::GameObject& root, const std::string& name) {
    // The root itself can match, and with a repeated name the first one met wins; whether the
    // object is active plays no part.
    if (root.Name() == name) return &root;
    for (engine::GameObject* child : root.Children())
        if (engine::GameObject* found = FindIn(*child, name)) return found;
    return nullptr;
}

// How many of the lines hold the text.
inline int CountHolding(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

class PanelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        VeyraSdk::Of(engine).MakeCurrent(); // the static API's SDK: this test's
        VQLogger::Instance().SetTarget(&engine.GetLog());
        VQLogger::EnableVerboseLogging();
        // The text arrives as a view, so it is copied into a string that outlives the call.
        engine.GetLog().AddSink([this](engine::LogLevel, std::string_view text) { logLines.emplace_back(text); });
        engine::Resources resources(VEYRA_TEST_ASSETS);
        std::string error;
        ASSERT_TRUE(VeyraPanelContent::Register(engine, resources, &error)) << error;
        frontend.Start();
        selection = NftImageBehaviour::NftSelected().Add(engine::Event<NftDataPtr>::Handler([](NftDataPtr nft) {
            // Stored before it is announced, so a listener that reads WalletData finds the new
            // record there.
            VeyraController::Hub().WalletData().SetSelectedNftData(nft);
            VeyraController::Hub().NftSelected.Invoke(nft);
        }));
        BuildPanel();
    }
    void TearDown() override {
        NftImageBehaviour::NftSelected().Remove(selection);
        // The panel is null when SetUp stopped early. It goes while the logger still has its
        // target; the target is cleared afterwards because the engine's log dies with the fixture.
        if (panel != nullptr) engine.GetScene().DestroyImmediate(panel);
        VQLogger::Instance().SetTarget(nullptr);
        VQLogger::DisableVerboseLogging();
    }

    static void ResetHub() {
        VeyraHub& hub = VeyraController::Hub();
        hub.SetIsConnected(false);
        hub.SetIsSocketConnected(false);
        hub.SetAnySupportedWalletInstalled(false);
        hub.SetIsInitialized(false);
        hub.SetConnectsByCode(false);
        hub.WalletData().WalletAddress.clear();
        hub.WalletData().ConnectedChainId = 0;
        hub.WalletData().SetSelectedNftData(nullptr);
    }

    // A fresh panel, initialised as the orchestrator does it.
    void BuildPanel() {
        // A second call replaces the panel, so pointers taken from the old one no longer hold;
        // view is set anew below.
        if (panel != nullptr) engine.GetScene().DestroyImmediate(panel);
        panel = engine.GetScene().Instantiate(VeyraPanelContent::PANEL_TEMPLATE);
        ASSERT_NE(panel, nullptr);
        view = panel->GetComponentInChildren<VeyraViewController>(true);
        ASSERT_NE(view, nullptr);
        view->Init();
    }

    engine::GameObject& Object(const std::string& name) const {
        engine::GameObject* found = Find(*panel, name);
        // Throwing lets callers chain on the reference; GoogleTest reports the exception as a
        // failure of the test.
        if (found == nullptr) throw std::runtime_error("no object " + name);
        return *found;
    }
    static engine::GameObject* Find(engine::GameObject& root, const std::string& name) { return FindIn(root, name); }
    std::string Current() const { return view->CurrentScreen() ? view->CurrentScreen()->Name() : ""; }
    // The sub-panels shown, by name.
    std::vector<std::string> Shown() const {
        // Reads each sub-panel's own flag, whatever its parents do, and lists the names in
        // SUB_PANELS order, not in the order they were opened.
        std::vector<std::string> out;
        for (const char* name : SUB_PANELS)
            if (Object(name).ActiveSelf()) out.push_back(name);
        return out;
    }
    bool Logged(const std::string& line) const {
        for (const std::string& l : logLines)
            if (l.find(line) != std::string::npos) return true;
        return false;
    }
    void Connect(const std::string& address, int chain = VeyraController::POLYGON_CHAIN_ID) {
        VeyraHub& hub = VeyraController::Hub();
        // The address, chain and flag are set before the event, so handlers find them in place.
        // The default chain raises WalletConnectedToPolygon; chain 1, for example, raises
        // WalletConnectedToNotPolygon and passes the 1 along.
        hub.WalletData().WalletAddress = address;
        hub.WalletData().ConnectedChainId = chain;
        hub.SetIsConnected(true);
        if (chain == VeyraController::POLYGON_CHAIN_ID)
            hub.WalletConnectedToPolygon.Invoke(address);
        else
            hub.WalletConnectedToNotPolygon.Invoke(address, chain);
    }

    // An orchestrator linked to the panel as the SDK's setup links it; how many times each of its connect and
    // disconnect requests ran, read from its lines.
    struct LinkedOrchestrator {
        SdkRegistry registry;
        engine::Event<> loggedIn;
        VeyraController* controller = nullptr;
    };
    std::unique_ptr<LinkedOrchestrator> LinkOrchestrator() {
        auto linked = std::make_unique<LinkedOrchestrator>();
        VeyraViewController::JoinSdk(linked->registry);
        VeyraControllerOptions options;
        options.registry = &linked->registry;
        options.loggedIn = &linked->loggedIn;
        options.disposePlatform = [] {};
        linked->controller = &engine.GetScene().CreateObject("VeyraController").AddComponent<VeyraController>(options);
        linked->registry.Subscribe(*linked->controller);
        return linked;
    }
    int Count(const std::string& line) const { return CountHolding(logLines, line); }
    // A total since SetUp, found by a piece of log text, so rewording that line changes the count.
    int ConnectRequests() const { return Count("IsConnected:"); }
    int DisconnectRequests() const { return Count("_connectedFromSavedData:"); }

    // These must match the object names in the panel template: Object throws for a name it cannot
    // find.
    static constexpr const char* NOT_CONNECTED = "UnCollapsedNotConnectedPanel";
    static constexpr const char* NOT_POLYGON = "UnCollapsedConnectedNotPolygonChainPanel";
    static constexpr const char* NO_NFT_SELECTED = "UnCollapsedConnectedNoNftSelectedPanel";
    static constexpr const char* NFT_SELECTED = "UnCollapsedConnectedNftSelectedPanel";
    static constexpr const char* HAS_NO_NFT = "UnCollapsedConnectedHasNoNftPanel";
    static constexpr const char* NFT_LIST = "NftsListPanel";
    static constexpr const char* SUB_PANELS[] = {NOT_CONNECTED, NOT_POLYGON, NO_NFT_SELECTED,
                                                 NFT_SELECTED,  HAS_NO_NFT,  NFT_LIST};

    engine::Engine engine;
    // Steps of 1/60 second, so 60 frames make one second of game time at time scale 1. It refers
    // to the engine and is declared after it, so it is destroyed first.
    engine::HeadlessFrontend frontend{engine, 1.0f / 60};
    engine::GameObject* panel = nullptr;
    VeyraViewController* view = nullptr;
    std::vector<std::string> logLines;
    engine::Event<NftDataPtr>::Token selection = 0;
};

} // namespace panel_test
