#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "app/App.h"
#include "tests/interop/app/WalletProtocolSettings.h"
#include "tests/interop/wallet/session/StackAdmin.h"

namespace {

using stack_admin::Admin;

struct RunLines {
    std::string out;
    std::vector<std::string> walletLines;
};

// One headless run without levels; its "wallet: " lines.
RunLines Play(const std::filesystem::path& dataDir, bool connect, bool disconnect, int connectAfterSeconds = 0) {
    App::Options options;
    options.headless = true;
    options.levels = 0;
    options.dataDir = dataDir.string();
    options.connectWallet = connect;
    options.disconnectWallet = disconnect;
    options.connectAfterSeconds = connectAfterSeconds;
    App app;
    std::string error;
    EXPECT_TRUE(app.Build(options, &error)) << error;
    std::ostringstream out, err;
    EXPECT_EQ(app.Run(out, err), 0) << err.str();
    RunLines run{out.str(), {}};
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("wallet: ", 0) == 0) run.walletLines.push_back(line);
    return run;
}

class AppWalletSessionTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("VEYRA_SETTINGS"), nullptr);
        settings = stack_admin::StackSettings();
        wallet = settings.Admin("wallet");
        bridge = settings.Admin("bridge");
        Admin(wallet + "/reset", nlohmann::json::object());
        // These runs are the bridge protocol's, whatever the settings' default.
        protocol = std::make_unique<WalletProtocolSettings>("v1");
        dir = std::filesystem::path(testing::TempDir()) /
              ("veyra-app-wallet-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
    }
    void TearDown() override {
        protocol.reset();
        Admin(bridge + "/config", nlohmann::json{{"ttlMs", 600000}});
        Admin(wallet + "/reset", nlohmann::json::object());
        std::filesystem::remove_all(dir);
    }
    engine::DeploymentSettings settings;
    std::string wallet;
    std::string bridge;
    std::unique_ptr<WalletProtocolSettings> protocol;
    std::filesystem::path dir;
};

} // namespace

TEST_F(AppWalletSessionTest, AConnectionIsRestoredByTheNextRunUntilItIsDisconnected) {
    const std::string player = settings.DebugTestWallet();
    EXPECT_EQ(Play(dir, true, false).walletLines,
              std::vector<std::string>{"wallet: connected " + player + " chain 137"});
    // The session was live until the run quit, which ends it at the wallet; the next run restores the address.
    const nlohmann::json session = Admin(wallet + "/state")["sessions"][0];
    EXPECT_EQ(session["accounts"], nlohmann::json::array({player}));
    EXPECT_EQ(session["status"], "ended");
    EXPECT_EQ(session["endedBy"], "dapp");
    EXPECT_EQ(Play(dir, false, false).walletLines, std::vector<std::string>{"wallet: restored " + player});
    EXPECT_EQ(Play(dir, false, true).walletLines,
              (std::vector<std::string>{"wallet: restored " + player, "wallet: disconnected"}));
    EXPECT_TRUE(Play(dir, false, false).walletLines.empty());
}

TEST_F(AppWalletSessionTest, TheWalletsAnswerIsPrintedWhateverItIs) {
    Admin(wallet + "/mode", nlohmann::json{{"mode", "reject"}});
    EXPECT_EQ(Play(dir, true, false).walletLines, std::vector<std::string>{"wallet: rejected"});
    Admin(wallet + "/mode", nlohmann::json{{"mode", "approve"}, {"chainId", 1}});
    const RunLines mainnet = Play(dir, true, true);
    EXPECT_EQ(mainnet.walletLines,
              (std::vector<std::string>{"wallet: connected " + settings.DebugTestWallet() + " chain 1",
                                        "wallet: disconnected"}));
    EXPECT_EQ(mainnet.out.find("nfts:"), std::string::npos) << "no NFT list off Polygon\n" << mainnet.out;
    const nlohmann::json sessions = Admin(wallet + "/state")["sessions"];
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[1]["endedBy"], "dapp");
}

// The bridge drops the request made at start after 2 s; a press 5 s after the SDK is up still reaches a live one.
TEST_F(AppWalletSessionTest, APressAfterTheBridgeDroppedTheRequestConnects) {
    Admin(bridge + "/config", nlohmann::json{{"ttlMs", 2000}});
    protocol.reset();
    protocol = std::make_unique<WalletProtocolSettings>("v1", nlohmann::json{{"bridgeTtlSeconds", 2}});
    const int64_t expiredBefore = Admin(bridge + "/state")["stats"]["expired"].get<int64_t>();
    EXPECT_EQ(Play(dir, true, false, 5).walletLines,
              std::vector<std::string>{"wallet: connected " + settings.DebugTestWallet() + " chain 137"});
    EXPECT_GT(Admin(bridge + "/state")["stats"]["expired"].get<int64_t>(), expiredBefore)
        << "the request made at start was dropped by the bridge";
}
