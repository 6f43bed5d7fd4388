/*
 * Runs the game headless with the v1 wallet protocol and compares the wallet lines it prints with
 * what the stack's wallet and bridge report. The base fixture supplies the run options and the
 * admin addresses; tests steer the wallet or the bridge through those addresses before a run and
 * read their state after it. Runs within a test build on each other, since a later one may restore
 * the wallet an earlier one connected.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/interop/app/WalletProtocolSettings.h"
#include "tests/interop/app/WalletRunTest.h"
#include "tests/interop/wallet/session/StackAdmin.h"

namespace {

using stack_admin::Admin;

// The bridge protocol's runs, against the stack's v1 wallet and bridge.
class AppWalletSessionTest : public WalletRunTest {
protected:
    AppWalletSessionTest() : WalletRunTest("v1", "wallet", {"wallet: "}) {}
    void SetUp() override {
        WalletRunTest::SetUp();
        bridge = settings.Admin("bridge");
    }
    void TearDown() override {
        // Puts the lifetime back to 600000 ms, ten minutes, so the 2 s set by one test does not
        // reach the next. The address is empty if SetUp never got to fill it.
        if (!bridge.empty()) Admin(bridge + "/config", nlohmann::json{{"ttlMs", 600000}});
        WalletRunTest::TearDown();
    }
    // One headless run without levels; its "wallet: " lines.
    RunLines Play(bool connect, bool disconnect, int connectAfterSeconds = 0) const {
        App::Options options = Run();
        options.connectWallet = connect;
        options.disconnectWallet = disconnect;
        options.connectAfterSeconds = connectAfterSeconds;
        return WalletRunTest::Play(options);
    }
    std::string bridge;
};

} // namespace

TEST_F(AppWalletSessionTest, AConnectionIsRestoredByTheNextRunUntilItIsDisconnected) {
    EXPECT_EQ(Play(true, false).walletLines, std::vector<std::string>{"wallet: connected " + player + " chain 137"});
    // The session was live until the run quit, which ends it at the wallet; the next run restores the address.
    const nlohmann::json session = Admin(wallet + "/state")["sessions"][0];
    EXPECT_EQ(session["accounts"], nlohmann::json::array({player}));
    EXPECT_EQ(session["status"], "ended");
    EXPECT_EQ(session["endedBy"], "dapp");
    EXPECT_EQ(Play(false, false).walletLines, std::vector<std::string>{"wallet: restored " + player});
    // This run must restore the address before it can drop it, and the run after it then has
    // nothing to print.
    EXPECT_EQ(Play(false, true).walletLines,
              (std::vector<std::string>{"wallet: restored " + player, "wallet: disconnected"}));
    EXPECT_TRUE(Play(false, false).walletLines.empty());
}

TEST_F(AppWalletSessionTest, TheWalletsAnswerIsPrintedWhateverItIs) {
    Admin(wallet + "/mode", nlohmann::json{{"mode", "reject"}});
    EXPECT_EQ(Play(true, false).walletLines, std::vector<std::string>{"wallet: rejected"});
    Admin(wallet + "/mode", nlohmann::json{{"mode", "approve"}, {"chainId", 1}});
    const RunLines mainnet = Play(true, true);
    EXPECT_EQ(mainnet.walletLines,
              (std::vector<std::string>{"wallet: connected " + settings.DebugTestWallet() + " chain 1",
                                        "wallet: disconnected"}));
    EXPECT_EQ(mainnet.out.find("nfts:"), std::string::npos) << "no NFT list off Polygon\n" << mainnet.out;
    const nlohmann::json sessions = Admin(wallet + "/state")["sessions"];
    // One session for each of the two runs, so index 1 is the approved one. The ASSERT keeps the
    // next line from indexing past the end.
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[1]["endedBy"], "dapp");
}

// The bridge drops the request made at start after 2 s; a press 5 s after the SDK is up still reaches a live one.
TEST_F(AppWalletSessionTest, APressAfterTheBridgeDroppedTheRequestConnects) {
    Admin(bridge + "/config", nlohmann::json{{"ttlMs", 2000}});
    // Destroys the old settings object before the new one is built; assigning alone would
    // construct the new one first and destroy the old one after it.
    protocol.reset();
    protocol = std::make_unique<WalletProtocolSettings>("v1", nlohmann::json{{"bridgeTtlSeconds", 2}});
    // The counter may already be above zero, so only its rise during the run counts.
    const int64_t expiredBefore = Admin(bridge + "/state")["stats"]["expired"].get<int64_t>();
    // The press comes at 5 s and a request lives 2 s, so the one made at start is gone by then.
    EXPECT_EQ(Play(true, false, 5).walletLines,
              std::vector<std::string>{"wallet: connected " + settings.DebugTestWallet() + " chain 137"});
    EXPECT_GT(Admin(bridge + "/state")["stats"]["expired"].get<int64_t>(), expiredBefore)
        << "the request made at start was dropped by the bridge";
}
