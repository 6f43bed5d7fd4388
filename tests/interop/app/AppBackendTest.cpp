#include "app/App.h"
#include "tests/interop/app/PlayHeadless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

// The game with the dev stack's settings (VEYRA_SETTINGS): the SDK logs in to its backend while the levels
// play, and a second run logs in again with the tokens the first one kept.
std::string Play(const std::filesystem::path& dataDir) {
    App::Options options;
    options.headless = true;
    options.levels = 1;
    options.seed = 3;
    options.dataDir = dataDir.string();
    return PlayHeadless(options);
}

TEST(AppBackendTest, TheGameLogsInToTheBackendOnEveryRun) {
    ASSERT_NE(std::getenv("VEYRA_SETTINGS"), nullptr);
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "veyra-app-backend";
    std::filesystem::remove_all(dir);
    const std::string first = Play(dir);
    EXPECT_NE(first.find("backend: logged in\n"), std::string::npos) << first;
    EXPECT_TRUE(std::filesystem::exists(dir / "protected")) << "the tokens are kept in the protected store";
    const std::string second = Play(dir);
    EXPECT_NE(second.find("backend: logged in\n"), std::string::npos) << second;
}

} // namespace
