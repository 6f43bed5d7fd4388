#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>

#include "app/App.h"
#include "tests/interop/app/WalletProtocolSettings.h"
#include "tests/interop/wallet/session/StackAdmin.h"

namespace {

using stack_admin::Admin;

struct RunLines {
    std::string out;
    std::vector<std::string> walletLines; // "wallet: " and "nft" lines
};

RunLines Play(App::Options options) {
    options.headless = true;
    App app;
    std::string error;
    EXPECT_TRUE(app.Build(options, &error)) << error;
    std::ostringstream out, err;
    EXPECT_EQ(app.Run(out, err), 0) << err.str();
    RunLines run{out.str(), {}};
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("wallet: ", 0) == 0 || line.rfind("nft", 0) == 0) run.walletLines.push_back(line);
    return run;
}

// The headless runs of the game with the v2 protocol against the stack's v2 reference wallet.
class AppWalletSessionV2Test : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("VEYRA_SETTINGS"), nullptr);
        settings = stack_admin::StackSettings();
        player = settings.DebugTestWallet();
        wallet = settings.Admin("walletV2");
        Admin(wallet + "/reset", nlohmann::json::object());
        protocol = std::make_unique<WalletProtocolSettings>("v2");
        dir = std::filesystem::path(testing::TempDir()) /
              ("veyra-app-wallet-v2-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
    }
    void TearDown() override {
        protocol.reset();
        Admin(wallet + "/reset", nlohmann::json::object());
        std::filesystem::remove_all(dir);
    }
    App::Options Run(int levels = 0) {
        App::Options options;
        options.levels = levels;
        options.dataDir = dir.string();
        return options;
    }
    engine::DeploymentSettings settings;
    std::string player, wallet;
    std::unique_ptr<WalletProtocolSettings> protocol;
    std::filesystem::path dir;
};

} // namespace

TEST_F(AppWalletSessionV2Test, ConnectsOnPolygonListsTheNftsAndIsRestoredAndSignsInTheNextRun) {
    App::Options first = Run();
    first.connectWallet = true;
    first.selectNft = "7";
    const RunLines connected = Play(first);
    ASSERT_FALSE(connected.walletLines.empty()) << connected.out;
    EXPECT_EQ(connected.walletLines.front(), "wallet: connected " + player + " chain 137");
    EXPECT_NE(connected.out.find("nfts: 2\n"), std::string::npos) << connected.out;
    EXPECT_EQ(connected.walletLines.back(), "nft: 7 selected");

    App::Options second = Run();
    second.signMessage = "hello arena";
    const RunLines restored = Play(second);
    ASSERT_GE(restored.walletLines.size(), 2u) << restored.out;
    EXPECT_EQ(restored.walletLines[0], "wallet: restored " + player);
    EXPECT_TRUE(std::regex_match(restored.walletLines[1], std::regex("wallet: signature 0x[0-9a-f]{130}")))
        << restored.walletLines[1];

    Admin(wallet + "/refuse", nlohmann::json{{"count", 1}});
    App::Options third = Run();
    third.signMessage = "no";
    third.disconnectWallet = true;
    const RunLines refused = Play(third);
    EXPECT_NE(refused.out.find("wallet: sign refused (User rejected.)\nwallet: disconnected\n"), std::string::npos)
        << refused.out;
    EXPECT_TRUE(Play(Run()).walletLines.empty());
}

TEST_F(AppWalletSessionV2Test, ARefusalIsPrintedAndSigningWithoutASessionIsRefused) {
    Admin(wallet + "/mode", nlohmann::json{{"mode", "reject"}});
    App::Options options = Run();
    options.connectWallet = true;
    options.signMessage = "hello";
    EXPECT_EQ(Play(options).walletLines, (std::vector<std::string>{"wallet: rejected",
                                                                   "wallet: sign refused (no wallet session is "
                                                                   "connected)"}));
}
