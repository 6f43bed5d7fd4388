/*
 * Checks the controller that looks for supported wallet apps and announces whether any was found.
 * A rig replaces the platform test and the device lookup, records the ids asked for and the
 * answers announced, and keeps the log lines. Tests set the rig's fields, call Init or OnAppPause,
 * and compare the records. The answer is announced only once the hub is initialised, so the tests
 * control that flag as well.
 */
#include <gtest/gtest.h>

#include "sdk/core/VeyraHub.h"
#include "sdk/wallet/VeyraWalletCheckController.h"
#include "tests/sdk/wallet/WalletTestSupport.h"

using namespace wallet_test;

namespace {

// The controller is declared last and so destroyed first, while the hub and logger it was given by
// pointer still exist.
struct CheckRig {
    engine::Engine engine{engine::EngineConfig{1, false}};
    VeyraSdk& sdk = VeyraSdk::Of(engine);
    engine::LogCapture capture{engine.GetLog()};
    SdkLogger logger{&engine.GetLog(), [] { return std::optional<bool>(true); }};
    VeyraHub hub;
    std::vector<std::string> installed;
    bool deviceFails = false;
    std::vector<std::string> asked;
    std::vector<bool> answers;
    engine::Event<bool>::Token token;
    std::unique_ptr<VeyraWalletCheckController> controller;

    explicit CheckRig(bool android) {
        VeyraWalletCheckControllerOptions options;
        options.isAndroid = [android] { return android; };
        // The id is recorded before the failure is thrown, so a failed lookup still counts as
        // asked.
        options.installed = [this](const std::string& id) {
            asked.push_back(id);
            if (deviceFails) throw std::runtime_error("the app-check plugin is missing");
            return VeyraWalletCheckController::ListedAsInstalled(installed, id);
        };
        options.hub = &hub;
        options.logger = &logger;
        controller = std::make_unique<VeyraWalletCheckController>(sdk, std::move(options));
        // Added before any test calls Init, so the first announcement is recorded too.
        token = Announced().Add([this](bool a) { answers.push_back(a); });
    }
    // The listener writes into this object, so it must go before the members do.
    ~CheckRig() { Announced().Remove(token); }
    engine::Event<bool>& Announced() { return sdk.Part<WalletEvents>().AnySupportedWalletInstalled; }
    // Compares whole lines, prefix included, so a message logged twice counts as 2 and a longer
    // line holding the text counts as 0.
    size_t Lines(const std::string& text) const {
        size_t n = 0;
        for (const auto& line : capture.Lines())
            n += line.text == "[VeyraSDK] " + text ? 1 : 0;
        return n;
    }
};

} // namespace

TEST(VeyraWalletCheckController, TheInstalledWalletsAndTheAnswer) {
    struct Case {
        const char* name;
        bool android;
        std::vector<std::string> installed;
        std::vector<std::string> asked;
        bool metamask;
        bool trust;
    };
    // The ids asked for depend on the platform, not on what is installed. On desktop a listed
    // io.metamask must still answer the question for metamask.
    const std::vector<std::string> androidIds = {"io.metamask", "com.wallet.crypto.trustapp"};
    const std::vector<std::string> otherIds = {"metamask", "com.sixdays.trust"};
    const std::vector<Case> cases = {
        {"android, both", true, {"io.metamask", "com.wallet.crypto.trustapp"}, androidIds, true, true},
        {"android, trust only", true, {"com.wallet.crypto.trustapp"}, androidIds, false, true},
        {"android, neither", true, {"org.other.app"}, androidIds, false, false},
        {"desktop, metamask by its package", false, {"io.metamask"}, otherIds, true, false},
        {"desktop, trust by its link", false, {"com.sixdays.trust"}, otherIds, false, true},
        {"desktop, none", false, {}, otherIds, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckRig rig(c.android);
        rig.installed = c.installed;
        rig.hub.SetIsInitialized(true);
        rig.controller->Init();
        EXPECT_TRUE(rig.controller->IsInitialized());
        EXPECT_EQ(rig.asked, c.asked); // MetaMask first, both always
        EXPECT_EQ(rig.Lines("Metamask Installed"), c.metamask ? 1u : 0u);
        EXPECT_EQ(rig.Lines("Trust Installed"), c.trust ? 1u : 0u);
        // Trust alone gives 1 and the answer true. With neither wallet the event still fires, with
        // 0 in the log line and false as the answer.
        const int count = (c.metamask ? 1 : 0) + (c.trust ? 1 : 0);
        EXPECT_EQ(rig.Lines("Firing AnySupportedWalletInstalled Event With Value:" + std::to_string(count)), 1u);
        EXPECT_EQ(rig.answers, std::vector<bool>{count > 0});
    }
}

TEST(VeyraWalletCheckController, TheAnswerWaitsForTheSdkAndEveryResumeChecksAgain) {
    CheckRig rig(false);
    rig.installed = {"metamask"};
    rig.controller->Init();
    EXPECT_TRUE(rig.answers.empty()); // not initialised yet
    // Setting the flag and raising the event are separate steps, and the rig has to do both.
    rig.hub.SetIsInitialized(true);
    rig.hub.Initialized.Invoke();
    EXPECT_EQ(rig.answers, std::vector<bool>{true});
    rig.controller->OnAppPause(true);
    // Still the two questions from Init: neither the hub's event nor going into the background
    // asks again.
    EXPECT_EQ(rig.asked.size(), 2u);
    rig.installed.clear(); // removed while in the background
    rig.controller->OnAppPause(false);
    // Coming back asks for both wallets again, two more questions, and the removed one turns the
    // answer to false.
    EXPECT_EQ(rig.asked.size(), 4u);
    EXPECT_EQ(rig.answers, (std::vector<bool>{true, false}));
    EXPECT_TRUE(rig.capture.Contains("[VeyraSDK]|[VeyraWalletCheckController] "));
}

TEST(VeyraWalletCheckController, ACheckTheDeviceCannotAnswerAnnouncesNothingAndTheNextResumeAsksAgain) {
    CheckRig rig(true);
    rig.hub.SetIsInitialized(true);
    rig.deviceFails = true;
    // The lookup's exception must not leave Init, or this test would end here.
    rig.controller->Init(); // the orchestrator's initialisation goes on
    EXPECT_TRUE(rig.controller->IsInitialized());
    EXPECT_TRUE(rig.answers.empty());
    EXPECT_TRUE(
        rig.capture.Contains("[VeyraSDK]|[VeyraWalletCheckController] The installed wallets could not be "
                             "checked: the app-check plugin is missing",
                             engine::LogLevel::Error));
    rig.deviceFails = false;
    rig.installed = {"io.metamask"};
    rig.controller->OnAppPause(false);
    // A single entry: the failed check announced nothing, not even false, and the resume brought
    // the first answer.
    EXPECT_EQ(rig.answers, std::vector<bool>{true});
}
