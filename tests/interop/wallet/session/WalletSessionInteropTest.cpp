#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/DeploymentSettings.h"
#include "engine/services/UrlOpener.h"
#include "engine/services/WebClient.h"
#include "sdk/core/VQLogger.h"
#include "sdk/wallet/session/NativeWebSocketTransport.h"
#include "sdk/wallet/session/VeyraWalletConnect.h"
#include "tests/interop/wallet/session/StackAdmin.h"

using namespace VeyraSDK::Scripts;
using namespace VeyraSDK::Scripts::Wallet::Session;

namespace {

using stack_admin::Admin;
using stack_admin::StackSettings;

// One game's worth of what the client uses: an engine, web requests, the URL opener that hands "wc:" links to
// the dev stack's wallet, and the client on its own object.
struct SessionRig {
    engine::DeploymentSettings settings = StackSettings();
    std::string walletAdmin = settings.Admin("wallet");
    engine::Engine engine{engine::EngineConfig{0x5EED, false}};
    engine::LogCapture capture{engine.GetLog()};
    std::unique_ptr<engine::WebClient> web;
    std::unique_ptr<engine::UrlOpener> opener;
    VeyraWalletConnect* client = nullptr;
    std::vector<std::string> events;
    std::optional<WalletConnectSession> connected;
    std::optional<WalletConnectSession> updated;
    std::string rejected;

    explicit SessionRig(bool secure, std::string caFile = "-") {
        VQLogger::Instance().SetTarget(&engine.GetLog());
        VQLogger::EnableVerboseLogging();
        if (caFile == "-") caFile = settings.CaFile();
        engine::WebClient::Options webOptions;
        webOptions.caFile = settings.CaFile();
        webOptions.queue = &engine.GetMainThreadQueue();
        web = std::make_unique<engine::WebClient>(webOptions);
        engine::UrlOpener::Options openerOptions;
        openerOptions.mode = engine::UrlOpener::Mode::Headless;
        openerOptions.wallet = settings.WalletOpener();
        opener = std::make_unique<engine::UrlOpener>(openerOptions, web.get());
        Admin(walletAdmin + "/reset", nlohmann::json::object());

        WalletConnectSettings clientSettings = VeyraWalletConnect::SettingsFrom(settings);
        clientSettings.customBridgeUrl = secure ? settings.BridgeAddressTls() : settings.BridgeAddress();
        WalletConnectPlatform platform;
        platform.web = web.get();
        platform.urlOpener = opener.get();
        platform.sockets = MakeEngineWebSocketFactory(engine.GetMainThreadQueue(), caFile);
        VeyraWalletConnect::RegisterTemplate(engine.GetTemplates(), clientSettings, platform);
        Make();
    }
    ~SessionRig() { VQLogger::Instance().SetTarget(nullptr); }

    void Make() {
        engine::GameObject* object = engine.GetScene().Instantiate(VeyraWalletConnect::TEMPLATE_NAME);
        client = object->GetComponent<VeyraWalletConnect>();
        client->WalletPrepared.Add([this] { events.push_back("prepared"); });
        client->SessionConnected.Add([this](WalletConnectClient*, WalletConnectSession session) {
            events.push_back("connected");
            connected = session;
        });
        client->SessionDisconnected.Add([this](WalletConnectClient*) { events.push_back("disconnected"); });
        client->SessionRejected.Add([this](WalletConnectClient*, std::string message) {
            events.push_back("rejected");
            rejected = message;
        });
        client->SessionUpdated.Add([this](WalletConnectClient*, WalletConnectSession session) {
            events.push_back("updated");
            updated = session;
        });
        client->Initialize();
    }
    void Frame() {
        opener->Update();
        engine.Frame(0.016);
    }
    // Frames until the condition holds; loopback peers answer in well under a second.
    bool Until(const std::function<bool()>& done, double seconds = 15) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            Frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    bool Saw(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
    nlohmann::json WalletState() { return Admin(walletAdmin + "/state"); }
    nlohmann::json LastSession() {
        nlohmann::json sessions = WalletState()["sessions"];
        return sessions.empty() ? nlohmann::json() : sessions.back();
    }
    void Connect() {
        ASSERT_TRUE(Until([&] { return Saw("prepared"); })) << "the client never got ready";
        client->OpenDeepLink();
        ASSERT_TRUE(Until([&] { return Saw("connected"); })) << "no approval arrived";
    }
    // No line of the run carries the session key or the connection URI.
    void ExpectNoSecretInTheLog() {
        const std::string uri = client->ConnectionUri();
        const std::string key = uri.substr(uri.find("&key=") + 5);
        for (const auto& line : capture.Lines()) {
            EXPECT_EQ(line.text.find(key), std::string::npos) << line.text;
            EXPECT_EQ(line.text.find("wc:"), std::string::npos) << line.text;
        }
    }
};

class WalletSession : public testing::TestWithParam<bool> {};

} // namespace

TEST_P(WalletSession, ConnectsOnPolygonWithTheWalletsAccount) {
    SessionRig rig(GetParam());
    rig.Connect();
    const std::string player = rig.settings.DebugTestWallet();
    ASSERT_TRUE(rig.connected);
    ASSERT_EQ(rig.connected->Accounts.size(), 1u);
    EXPECT_EQ(rig.connected->Accounts[0], player);
    EXPECT_EQ(rig.connected->ChainId, 137);
    EXPECT_FALSE(rig.connected->WalletMetadataUrl.empty());
    EXPECT_TRUE(rig.client->Connected());
    const nlohmann::json session = rig.LastSession();
    EXPECT_EQ(session["status"], "connected");
    EXPECT_EQ(session["requestedChainId"], 137);
    EXPECT_EQ(session["peerMeta"]["name"], "Veyra Arena");
    EXPECT_EQ(session["peerId"], rig.client->ClientId());
    ASSERT_NE(rig.client->SelectedWallet(), nullptr);
    EXPECT_EQ(rig.client->SelectedWallet()->name, "MetaMask");
    EXPECT_NE(rig.client->SelectedWalletIcon(), nullptr);
    EXPECT_EQ(rig.events, (std::vector<std::string>{"prepared", "connected"}));
    rig.ExpectNoSecretInTheLog();
}

TEST_P(WalletSession, ConnectsOnMainnetWhenTheWalletIsThere) {
    SessionRig rig(GetParam());
    Admin(rig.walletAdmin + "/mode", nlohmann::json{{"mode", "approve"}, {"chainId", 1}});
    rig.Connect();
    EXPECT_EQ(rig.connected->ChainId, 1);
    // A later change of chain in the wallet reaches the connected session.
    Admin(rig.walletAdmin + "/update", nlohmann::json{{"chainId", 137}});
    ASSERT_TRUE(rig.Until([&] { return rig.Saw("updated"); }));
    EXPECT_EQ(rig.updated->ChainId, 137);
    EXPECT_EQ(rig.client->Session().ChainId, 137);
}

TEST_P(WalletSession, ARejectionIsReportedAndTheNextAttemptIsAFreshSession) {
    SessionRig rig(GetParam());
    Admin(rig.walletAdmin + "/mode", nlohmann::json{{"mode", "reject"}, {"rejectMessage", "Not today"}});
    ASSERT_TRUE(rig.Until([&] { return rig.Saw("prepared"); }));
    const std::string firstUri = rig.client->ConnectionUri();
    rig.client->OpenDeepLink();
    ASSERT_TRUE(rig.Until([&] { return rig.Saw("rejected"); }));
    EXPECT_EQ(rig.rejected, "Not today");
    EXPECT_FALSE(rig.client->Connected());
    EXPECT_EQ(rig.LastSession()["status"], "rejected");
    EXPECT_NE(rig.client->ConnectionUri(), firstUri);

    Admin(rig.walletAdmin + "/mode", nlohmann::json{{"mode", "approve"}});
    rig.client->OpenDeepLink();
    ASSERT_TRUE(rig.Until([&] { return rig.Saw("connected"); }));
    EXPECT_EQ(rig.WalletState()["sessions"].size(), 2u);
    rig.ExpectNoSecretInTheLog();
}

TEST_P(WalletSession, TheWalletEndingTheSessionDisconnects) {
    SessionRig rig(GetParam());
    rig.Connect();
    Admin(rig.walletAdmin + "/kill", nlohmann::json::object());
    ASSERT_TRUE(rig.Until([&] { return rig.Saw("disconnected"); }));
    EXPECT_FALSE(rig.client->Connected());
    EXPECT_EQ(rig.LastSession()["endedBy"], "wallet");
}

TEST_P(WalletSession, DisconnectingEndsTheSessionAtTheWalletEvenWhenTheClientGoesAtOnce) {
    SessionRig rig(GetParam());
    rig.Connect();
    rig.client->Disconnect();
    ASSERT_TRUE(rig.Until([&] { return rig.Saw("disconnected"); }));
    // The orchestrator destroys the client as soon as it hears of the disconnect.
    rig.engine.GetScene().DestroyImmediate(rig.client);
    ASSERT_TRUE(rig.Until([&] { return rig.LastSession()["status"] == "ended"; }));
    EXPECT_EQ(rig.LastSession()["endedBy"], "dapp");
    // A fresh client makes a fresh session, which connects again.
    rig.events.clear();
    rig.Make();
    rig.Connect();
    EXPECT_EQ(rig.WalletState()["sessions"].size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Bridges, WalletSession, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "wss" : "ws"; });

TEST(WalletSessionTls, ABridgeWhoseCertificateIsNotTrustedIsNeverReached) {
    SessionRig rig(true, ""); // the system store alone does not know the stack's CA
    EXPECT_FALSE(rig.Until([&] { return rig.Saw("prepared"); }, 2));
    EXPECT_TRUE(rig.capture.Contains("OnError TLS handshake failed", engine::LogLevel::Error));
    EXPECT_TRUE(rig.capture.Contains("The bridge could not be reached"));
}

TEST(WalletSessionBridge, ADroppedBridgeIsLoggedAndNotRepaired) {
    SessionRig rig(false);
    rig.Connect();
    Admin(rig.settings.Admin("bridge") + "/drop", nlohmann::json::object());
    ASSERT_TRUE(rig.Until([&] { return rig.capture.Contains("OnClose "); }));
    EXPECT_FALSE(rig.client->Transport()->IsSocketOpen());
    EXPECT_FALSE(rig.Saw("disconnected")); // only a reset of the client repairs it
}
