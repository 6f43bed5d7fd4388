/*
 * Runs the v2 wallet session client against a live relay and a wallet that the tests steer over
 * admin URLs. Each test builds one rig, which resets the relay, makes a client over a protected
 * store of its own and records what the client reports as short event texts. The tests then wait
 * with Until for an event or a state and compare the client's view with the wallet's or the
 * relay's. Calling Make again destroys the client and builds another over the same store, which
 * stands for a game restart. The whole suite runs twice, over a plain and a TLS relay address.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/services/ProtectedStorage.h"
#include "sdk/wallet/session/v2/Ed25519.h"
#include "sdk/wallet/session/v2/RelayAuthToken.h"
#include "sdk/wallet/session/v2/SessionRecord.h"
#include "sdk/wallet/session/v2/WalletSessionClient.h"
#include "tests/interop/wallet/session/GameRig.h"
#include "tests/interop/wallet/session/StackAdmin.h"

using namespace VeyraSDK::Scripts;
using namespace VeyraSDK::Scripts::Wallet::Session;
using namespace VeyraSDK::Scripts::Wallet::Session::V2;

namespace {

using stack_admin::Admin;

// A folder for the protected store that outlives the client, so a second client is the game restarted.
struct StoreFolder {
    // The process id and the test name keep runs apart. For a parameterised test the name holds a
    // slash, as in "EitherSideEndsTheSession/Ws", so the path is two folders deep and needs
    // create_directories. A rig must be built inside a running test, since current_test_info() is
    // null elsewhere.
    std::filesystem::path path =
        std::filesystem::path(testing::TempDir()) / ("veyra-v2-interop-" + std::to_string(::getpid()) + "-" +
                                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    StoreFolder() {
        // A folder left by an earlier run with the same process id would otherwise bring its saved
        // session into this test.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~StoreFolder() { std::filesystem::remove_all(path); }
};

// The v2 client on its own object, against the stack's relay (TLS or not), with a protected store of its own.
struct V2SessionRig : wallet_rig::GameRig<WalletSessionClient> {
    std::string relayAdmin = settings.Admin("relay");
    bool secure;
    // Declared before secrets: the folder exists when the store opens in it, and is deleted after
    // the store is destroyed.
    StoreFolder folder;
    engine::ProtectedStorage secrets{(folder.path / "protected").string()};
    // The session last reported by a connect or an update. Make empties it but a disconnect does
    // not, so a value here does not prove that the session still lives.
    std::optional<WalletConnectSession> session;

    explicit V2SessionRig(bool secureRelay) : GameRig("walletV2", 20), secure(secureRelay) {
        // Comes before Make, so the reset cannot hit a connection of the new client.
        Admin(relayAdmin + "/reset", nlohmann::json::object());
        Make();
    }
    ~V2SessionRig() {
        // The client holds a pointer to secrets and its listeners hold this rig, so it has to go
        // before the members do.
        if (client != nullptr && !client->IsDestroyed()) engine.GetScene().DestroyImmediate(&client->GetGameObject());
    }

    // A client as the game makes it at start (a restart when one was made before).
    void Make() {
        // The old client goes first, so two clients never work on one store. Events and session
        // are cleared after that, which also drops whatever the old client reports while it is
        // destroyed.
        if (client != nullptr && !client->IsDestroyed()) engine.GetScene().DestroyImmediate(&client->GetGameObject());
        events.clear();
        session.reset();
        WalletSessionSettings clientSettings = WalletSessionClient::SettingsFrom(settings);
        clientSettings.relayAddress = secure ? settings.RelayAddressTls() : settings.RelayAddress();
        WalletSessionPlatform platform;
        platform.urlOpener = opener.get();
        platform.secrets = &secrets;
        platform.sockets = MakeEngineWebSocketFactory(engine.GetMainThreadQueue(), settings.CaFile());
        client = &engine.GetScene()
                      .CreateObject("WalletSession")
                      .AddComponent<WalletSessionClient>(clientSettings, platform);
        Listen();
        client->SessionConnected.Add([this](WalletConnectClient*, WalletConnectSession s) {
            events.push_back("connected");
            session = s;
        });
        client->SessionUpdated.Add([this](WalletConnectClient*, WalletConnectSession s) {
            events.push_back("updated " + std::to_string(s.ChainId));
            session = s;
        });
        client->SessionDisconnected.Add([this](WalletConnectClient* c) {
            events.push_back(c->EndedByWallet() ? "disconnected by the wallet" : "disconnected");
        });
        // Comes after the listeners are added, because a saved session is reported at start:
        // "connected" when it is restored, "disconnected" when it has expired.
        client->Initialize();
    }
    // An admin command the wallet answers only after this client answered it (an update waits for its ack):
    // sent from another thread while the frames go on.
    nlohmann::json AdminWhileFraming(const std::string& url, const nlohmann::json& body) {
        // The async policy forces a real thread. A deferred task would start only at get(), and
        // the poll below would never see it ready. The url and body are copied for that thread.
        std::future<nlohmann::json> answer = std::async(std::launch::async, [url, body] { return Admin(url, body); });
        Until([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return answer.get();
    }
    std::optional<WalletAnswer> Sign(const std::string& text) {
        std::optional<WalletAnswer> answer;
        // Needs a connected session: the first account is the one asked to sign.
        client->SendRequest(WalletRequest::PersonalSign(text, session->Accounts.at(0)),
                            [&answer](WalletAnswer a) { answer = a; });
        Until([&] { return answer.has_value(); });
        return answer;
    }
    std::string ClientId() {
        // The relay knows a client by the did:key form of its public key. It is derived here from
        // the 32-byte seed the client saved as hex, so a client must have stored its seed before
        // this is called.
        return RelayAuthToken::DidKey(*Ed25519::PublicKey(*FromHex(*secrets.Get(SessionRecord::SEED_KEY), 32)));
    }
    // No line of the run carries a key, a topic or the pairing URI.
    void ExpectNoSecretInTheLog() {
        std::vector<std::string> secretsSeen;
        // The exact values can be compared only while a record is saved, so call this before the
        // session ends. The checks for "wc:" and "symKey" run either way.
        if (std::optional<SessionRecord> record = SessionRecord::Load(secrets)) {
            secretsSeen = {record->topic, ToHex(record->symKey), record->pairingTopic, ToHex(record->pairingKey)};
        }
        for (const auto& line : capture.Lines()) {
            EXPECT_EQ(line.text.find("wc:"), std::string::npos) << line.text;
            EXPECT_EQ(line.text.find("symKey"), std::string::npos) << line.text;
            for (const std::string& secret : secretsSeen) {
                // An empty string is found at position 0 of any line and would fail the check for
                // no reason.
                if (!secret.empty()) {
                    EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
                }
            }
        }
    }
};

// The parameter is the rig's secureRelay: false for the plain address, true for TLS.
class WalletSessionV2 : public testing::TestWithParam<bool> {};

} // namespace

TEST_P(WalletSessionV2, ConnectsOnPolygonWithTheReferenceWallet) {
    V2SessionRig rig(GetParam());
    rig.Connect();
    ASSERT_TRUE(rig.session);
    EXPECT_EQ(rig.session->Accounts, std::vector<std::string>{rig.settings.DebugTestWallet()});
    EXPECT_EQ(rig.session->ChainId, 137);
    // The client can report the session before the wallet has its answer to the settle, so the
    // wallet's state is polled, not read once.
    ASSERT_TRUE(rig.Until([&] {
        const nlohmann::json sessions = rig.WalletState()["sessions"];
        return sessions.size() == 1 && sessions[0]["acknowledged"] == true;
    })) << "the settle was not answered";
    const nlohmann::json state = rig.WalletState();
    // Chains are written as namespace and id, so chain 137 is "eip155:137".
    EXPECT_EQ(state["sessions"][0]["chains"], nlohmann::json({"eip155:137"}));
    // JSON arrays compare element by element, so the order of the methods counts too.
    EXPECT_EQ(state["sessions"][0]["methods"],
              nlohmann::json({"personal_sign", "eth_sendTransaction", "eth_signTypedData_v4"}));
    EXPECT_EQ(state["unhandledRejections"]["count"], 0);
    const nlohmann::json relay = Admin(rig.relayAdmin + "/state");
    EXPECT_EQ(relay["auth"]["failed"], 0) << "the relay token verifies";
    rig.ExpectNoSecretInTheLog();
}

TEST_P(WalletSessionV2, ARejectionIsReportedAndTheNextDeepLinkIsAFreshPairing) {
    V2SessionRig rig(GetParam());
    Admin(rig.walletAdmin + "/mode", nlohmann::json{{"mode", "reject"}});
    // The pairing URI is read after "prepared", so that there is a first one to compare with
    // below.
    ASSERT_TRUE(rig.Until([&] { return rig.Saw("prepared"); }));
    const std::string first = rig.client->ConnectionUri();
    rig.client->OpenDeepLink();
    ASSERT_TRUE(rig.Until([&] { return rig.Saw("rejected"); }));
    EXPECT_EQ(rig.rejected, "User rejected.");
    // A changed URI shows that the rejected pairing is not offered again.
    EXPECT_NE(rig.client->ConnectionUri(), first);
    Admin(rig.walletAdmin + "/mode", nlohmann::json{{"mode", "approve"}});
    rig.client->OpenDeepLink();
    EXPECT_TRUE(rig.Until([&] { return rig.Saw("connected"); }));
}

TEST_P(WalletSessionV2, AChainChangeToMainnetAndBackReachesTheClient) {
    V2SessionRig rig(GetParam());
    rig.Connect();
    rig.AdminWhileFraming(rig.walletAdmin + "/chain", nlohmann::json{{"chainId", 1}});
    ASSERT_TRUE(rig.Until([&] { return rig.session->ChainId == 1; }));
    EXPECT_EQ(rig.session->Accounts, std::vector<std::string>{rig.settings.DebugTestWallet()});
    rig.AdminWhileFraming(rig.walletAdmin + "/chain", nlohmann::json{{"chainId", 137}});
    ASSERT_TRUE(rig.Until([&] { return rig.session->ChainId == 137; }));
    EXPECT_TRUE(rig.Saw("updated 1"));
    // Being last also shows that no further event followed the change back.
    EXPECT_EQ(rig.events.back(), "updated 137");
}

TEST_P(WalletSessionV2, EitherSideEndsTheSession) {
    V2SessionRig rig(GetParam());
    rig.Connect();
    rig.AdminWhileFraming(rig.walletAdmin + "/end", nlohmann::json::object());
    ASSERT_TRUE(rig.Until([&] { return rig.Saw("disconnected by the wallet"); }));
    // With the record gone, the client made next has nothing to restore.
    EXPECT_FALSE(rig.secrets.Has(SessionRecord::STORAGE_KEY));

    // Make clears the events, so the "disconnected" awaited below belongs to the second session.
    rig.Make();
    rig.Connect();
    rig.client->Disconnect();
    ASSERT_TRUE(rig.Until([&] { return rig.Saw("disconnected"); }));
    ASSERT_TRUE(rig.Until(
        [&] {
            const nlohmann::json state = rig.WalletState();
            // The last entry is read because the session the wallet ended earlier may be listed
            // before it.
            return state["sessions"].empty() && state["ended"].back()["by"] == "dapp";
        },
        10))
        << "the wallet still holds the session";
}

TEST_P(WalletSessionV2, ASessionIsRestoredAfterARestartAndSigns) {
    V2SessionRig rig(GetParam());
    rig.Connect();
    rig.Make(); // the game restarted
    // Make emptied the session, so the accounts checked next come from the restored one and not
    // from the first connect.
    ASSERT_TRUE(rig.Until([&] { return rig.Saw("connected") && rig.Saw("prepared"); }));
    EXPECT_EQ(rig.session->Accounts, std::vector<std::string>{rig.settings.DebugTestWallet()});
    std::optional<WalletAnswer> signed_ = rig.Sign("hello arena");
    ASSERT_TRUE(signed_);
    ASSERT_TRUE(signed_->ok) << signed_->error;
    // A signature is 65 bytes (r 32, s 32, v 1), hence 130 hex digits after "0x".
    EXPECT_TRUE(std::regex_match(signed_->result.get<std::string>(), std::regex("0x[0-9a-f]{130}"))) << signed_->result;
    Admin(rig.walletAdmin + "/refuse", nlohmann::json{{"count", 1}});
    std::optional<WalletAnswer> refused = rig.Sign("no");
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->ok);
    EXPECT_EQ(refused->error, "User rejected.");
    // Make does not clear the captured log, so this covers the lines from before and after the
    // restart.
    rig.ExpectNoSecretInTheLog();
}

TEST_P(WalletSessionV2, WhatTheWalletSendsWhileTheRelayIsAwayArrivesAfterTheReconnect) {
    V2SessionRig rig(GetParam());
    rig.Connect();
    Admin(rig.relayAdmin + "/drop", nlohmann::json{{"clientId", rig.ClientId()}});
    // Queued at the relay while the client is away (it reconnects after a second of back-off).
    rig.AdminWhileFraming(rig.walletAdmin + "/chain", nlohmann::json{{"chainId", 1}});
    ASSERT_TRUE(rig.Until([&] { return rig.session->ChainId == 1; }));
    // Shows that the client did lose its socket. Without this the test could pass over a
    // connection that never dropped.
    EXPECT_TRUE(rig.capture.Contains("The relay connection was lost"));
    // The session works on over the new socket.
    std::optional<WalletAnswer> answer = rig.Sign("after the drop");
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->ok) << answer->error;
}

TEST_P(WalletSessionV2, AnExpiredSavedSessionIsDroppedAtStart) {
    V2SessionRig rig(GetParam());
    rig.Connect();
    SessionRecord record = *SessionRecord::Load(rig.secrets);
    // Expiry counts Unix seconds, so at 1700000000 the record gets 1699999999, already one second
    // past.
    record.expiry =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() -
        1;
    ASSERT_TRUE(record.Save(rig.secrets));
    rig.Make();
    ASSERT_TRUE(rig.Until([&] { return rig.Saw("disconnected") && rig.Saw("prepared"); }));
    // Must be checked before the deep link below is opened, since that connects.
    EXPECT_FALSE(rig.Saw("connected"));
    EXPECT_TRUE(rig.capture.Contains("The saved wallet session expired; it is dropped"));
    EXPECT_FALSE(rig.secrets.Has(SessionRecord::STORAGE_KEY));
    // A fresh pairing connects again.
    rig.client->OpenDeepLink();
    EXPECT_TRUE(rig.Until([&] { return rig.Saw("connected"); }));
}

// The suffix ends the test name, as in "Relays/WalletSessionV2.EitherSideEndsTheSession/Wss", and
// so also names the store folder. It must differ for each value.
INSTANTIATE_TEST_SUITE_P(Relays, WalletSessionV2, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Wss" : "Ws"; });
