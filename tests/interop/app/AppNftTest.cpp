#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "app/App.h"
#include "engine/services/PreferencesStore.h"
#include "tests/interop/app/PlayHeadless.h"

namespace {

const char* PLAYER = "0x1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e";

std::string Play(const std::filesystem::path& dataDir, int levels, const std::string& selectNft) {
    App::Options options;
    options.headless = true;
    options.levels = levels;
    options.seed = 1;
    options.dataDir = dataDir.string();
    options.selectNft = selectNft;
    return PlayHeadless(options);
}

// A wallet saved by an earlier run: the SDK restores it once it is up, and reads its NFTs.
TEST(AppNftTest, ARestoredWalletListsItsNftsAndTheSelectedOneEarnsPerWin) {
    ASSERT_NE(std::getenv("VEYRA_SETTINGS"), nullptr);
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "veyra-app-nft";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        engine::PreferencesStore preferences((dir / engine::PreferencesStore::FILE_NAME).string());
        preferences.SetString("key-veyra-wallet-address", PLAYER);
        ASSERT_TRUE(preferences.Save());
    }
    const std::string run = Play(dir, 3, "101");
    const std::regex line101(
        "nft 101 \"Veyra Bumper #101\" balance [0-9]+ window [0-9]+ min rewardable (True|False)\n");
    std::smatch nft101;
    ASSERT_TRUE(std::regex_search(run, nft101, line101)) << run;
    const bool rewardable = nft101[1] == "True";
    EXPECT_NE(run.find("nft 7 \"Veyra Bumper #7\" balance "), std::string::npos) << run;
    EXPECT_EQ(run.find("nft 42 "), std::string::npos) << "42 is inside its gameplay lock\n" << run;
    EXPECT_NE(run.find("nfts: 2\nnft: 101 selected\n"), std::string::npos) << run;
    // The backend credits 10 KRN per completed level of a rewardable NFT: each such win is followed by its
    // reward, before the next level's line; an NFT outside its reward window earns nothing.
    const std::regex win("level [0-9]+: win[^\n]*\n(reward: \\+10\\.00 KRN, balance [0-9]+\\.00\n)?");
    for (std::sregex_iterator it(run.begin(), run.end(), win), end; it != end; ++it) {
        EXPECT_EQ((*it)[1].matched, rewardable) << run;
    }

    const std::string other = Play(dir, 1, "42");
    EXPECT_NE(other.find("nfts: 2\nnft: 42 not in the list\n"), std::string::npos) << other;
    EXPECT_EQ(other.find("reward:"), std::string::npos) << other;
    std::filesystem::remove_all(dir);
}

} // namespace
