/*
 * Runs the v1 wallet client against the dev stack's bridge and wallet, over plain and TLS sockets,
 * and checks what both ends make of a session. The rig registers the client as a template,
 * instantiates it and records its events by name, with the latest session data beside them. Tests
 * steer the wallet through admin commands, pump frames until an event shows up, then compare the
 * client's state with the wallet's own record. Since building a rig resets the wallet, a test sets
 * the wallet's mode after making the rig and before opening the deep link.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "sdk/wallet/session/NativeWebSocketTransport.h"
#include "sdk/wallet/session/VeyraWalletConnect.h"
#include "tests/interop/wallet/session/GameRig.h"
#include "tests/interop/wallet/session/StackAdmin.h"

using namespace VeyraSDK::Scripts;
using namespace VeyraSDK::Scripts::Wallet::Session;

namespace {

using stack_admin::Admin;

// The v1 client on its own object, against the stack's bridge; its sockets trust the CA file ("-": the stack's).
struct SessionRig : wallet_rig::GameRig<VeyraWalletConnect> {
    // Empty until the matching event arrives, then the session that event carried last; tests read
    // them after seeing the event.
    std::optional<WalletConnectSession> connected;
    std::optional<WalletConnectSession> updated;

    // The base is complete before this body runs, so its settings, web client, opener and engine
    // can be used here. 15 is the default patience of Until in seconds.
    explicit SessionRig(bool secure, std::string caFile = "-") : GameRig("wallet", 15) {
        if (caFile == "-") caFile = settings.CaFile();
        WalletConnectSettings clientSettings = VeyraWalletConnect::SettingsFrom(settings);
        clientSettings.customBridgeUrl = secure ? settings.BridgeAddressTls() : settings.BridgeAddress();
        WalletConnectPlatform platform;
        platform.web = web.get();
        platform.urlOpener = opener.get();
        // The sockets are given the engine's main-thread queue, so the test has to keep running
        // frames for the client to make progress.
        platform.sockets = MakeEngineWebSocketFactory(engine.GetMainThreadQueue(), caFile);
        // Registered once for each rig and before Make, which instantiates by the template's name
        // and can be called again for a new client.
        VeyraWalletConnect::RegisterTemplate(engine.GetTemplates(), clientSettings, platform);
        Make();
    }

    // Points client at a new instance whose handlers write to the same events list, so a second
    // call needs that list cleared first.
    void Make() {
        engine::GameObject* object = engine.GetScene().Instantiate(VeyraWalletConnect::TEMPLATE_NAME);
        client = object->GetComponent<VeyraWalletConnect>();
        Listen();
        client->SessionConnected.Add([this](WalletConnectClient*, WalletConnectSession session) {
            events.push_back("connected");
            connected = session;
        });
        client->SessionDisconnected.Add([this](WalletConnectClient*) { events.push_back("disconnected"); });
        client->SessionUpdated.Add([this](WalletConnectClient*, WalletConnectSession session) {
            events.push_back("updated");
            updated = session;
        });
        // Comes after all handlers are added, so no event of the start-up is missed. Listen in
        // turn needs client to be set.
        client->Initialize();
    }
    nlohmann::json LastSession() {
        // A request to the wallet each time, so it works without a living client. With no sessions
        // it gives a JSON null, whose "status" compares unequal to any text, which lets a wait
        // poll it.
        nlohmann::json sessions = WalletState()["sessions"];
        return sessions.empty() ? nlohmann::json() : sessions.back();
    }
    // No line of the run carries the session key or the connection URI.
    void ExpectNoSecretInTheLog() {
        const std::string uri = client->ConnectionUri();
        // 5 is the length of "&key=", so a URI ending in "&key=ab12" leaves "ab12".
        const std::string key = uri.substr(uri.find("&key=") + 5);
        for (const auto& line : capture.Lines()) {
            EXPECT_EQ(line.text.find(key), std::string::npos) << line.text;
            // The key belongs to the current URI, while "wc:" catches the URI of any earlier
            // session as well.
            EXPECT_EQ(line.text.find("wc:"), std::string::npos) << line.text;
        }
    }
};

// The parameter chooses the bridge: true for TLS, false for plain sockets.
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
    // The wallet's record of the same session; its peerId matching the client's id shows that both
    // ends mean one another.
    const nlohmann::json session = rig.LastSession();
    EXPECT_EQ(session["status"], "connected");
    EXPECT_EQ(session["requestedChainId"], 137);
    EXPECT_EQ(session["peerMeta"]["name"], "Veyra Arena");
    EXPECT_EQ(session["peerId"], rig.client->ClientId());
    ASSERT_NE(rig.client->SelectedWallet(), nullptr);
    EXPECT_EQ(rig.client->SelectedWallet()->name, "MetaMask");
    EXPECT_NE(rig.client->SelectedWalletIcon(), nullptr);
    // The whole list is compared, so a repeated or additional event fails the test too.
    EXPECT_EQ(rig.events, (std::vector<std::string>{"prepared", "connected"}));
    rig.ExpectNoSecretInTheLog();
}

TEST_P(WalletSession, ConnectsOnMainnetWhenTheWalletIsThere) {
    SessionRig rig(GetParam());
    // The client asks for chain 137, but the session takes the chain the wallet approves with.
    Admin(rig.walletAdmin + "/mode", nlohmann::json{{"mode", "approve"}, {"chainId", 1}});
    rig.Connect();
    EXPECT_EQ(rig.connected->ChainId, 1);
    // A later change of chain in the wallet reaches the connected session.
    Admin(rig.walletAdmin + "/update", nlohmann::json{{"chainId", 137}});
    ASSERT_TRUE(rig.Until([&] { return rig.Saw("updated"); }));
    EXPECT_EQ(rig.updated->ChainId, 137);
    // The update has to reach the client's stored session, not just the event's argument.
    EXPECT_EQ(rig.client->Session().ChainId, 137);
}

TEST_P(WalletSession, ARejectionIsReportedAndTheNextAttemptIsAFreshSession) {
    SessionRig rig(GetParam());
    Admin(rig.walletAdmin + "/mode", nlohmann::json{{"mode", "reject"}, {"rejectMessage", "Not today"}});
    ASSERT_TRUE(rig.Until([&] { return rig.Saw("prepared"); }));
    // Read before the link is opened, because by the time the rejection is reported the client
    // already offers another URI.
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
    // The rejected session stays in the wallet's list, so the second attempt makes two.
    EXPECT_EQ(rig.WalletState()["sessions"].size(), 2u);
    rig.ExpectNoSecretInTheLog();
}

TEST_P(WalletSession, TheWalletEndingTheSessionDisconnects) {
    SessionRig rig(GetParam());
    rig.Connect();
    Admin(rig.walletAdmin + "/kill", nlohmann::json::object());
    ASSERT_TRUE(rig.Until([&] { return rig.Saw("disconnected"); }));
    EXPECT_FALSE(rig.client->Connected());
    // endedBy tells the two ways of ending apart: "wallet" here, "dapp" when the client
    // disconnects.
    EXPECT_EQ(rig.LastSession()["endedBy"], "wallet");
}

TEST_P(WalletSession, DisconnectingEndsTheSessionAtTheWalletEvenWhenTheClientGoesAtOnce) {
    SessionRig rig(GetParam());
    rig.Connect();
    rig.client->Disconnect();
    ASSERT_TRUE(rig.Until([&] { return rig.Saw("disconnected"); }));
    // The orchestrator destroys the client as soon as it hears of the disconnect.
    rig.engine.GetScene().DestroyImmediate(rig.client);
    // rig.client dangles from here until Make sets it again, so the wait asks the wallet whether
    // the ending still got through.
    ASSERT_TRUE(rig.Until([&] { return rig.LastSession()["status"] == "ended"; }));
    EXPECT_EQ(rig.LastSession()["endedBy"], "dapp");
    // A fresh client makes a fresh session, which connects again.
    rig.events.clear();
    // With the old "prepared" and "connected" still in the list, Connect would return at once
    // without waiting for the new client.
    rig.Make();
    rig.Connect();
    EXPECT_EQ(rig.WalletState()["sessions"].size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Bridges, WalletSession, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "wss" : "ws"; });

TEST(WalletSessionTls, ABridgeWhoseCertificateIsNotTrustedIsNeverReached) {
    SessionRig rig(true, ""); // the system store alone does not know the stack's CA
    // The event is expected to stay away, so the wait runs its full length; 2 seconds replace the
    // default 15.
    EXPECT_FALSE(rig.Until([&] { return rig.Saw("prepared"); }, 2));
    EXPECT_TRUE(rig.capture.Contains("OnError TLS handshake failed", engine::LogLevel::Error));
    EXPECT_TRUE(rig.capture.Contains("The bridge could not be reached"));
}

TEST(WalletSessionBridge, ADroppedBridgeIsLoggedAndNotRepaired) {
    SessionRig rig(false);
    rig.Connect();
    // Sent to the bridge's admin address, not the wallet's: the connection breaks while neither
    // side has ended the session.
    Admin(rig.settings.Admin("bridge") + "/drop", nlohmann::json::object());
    ASSERT_TRUE(rig.Until([&] { return rig.capture.Contains("OnClose "); }));
    EXPECT_FALSE(rig.client->Transport()->IsSocketOpen());
    EXPECT_FALSE(rig.Saw("disconnected")); // only a reset of the client repairs it
}
