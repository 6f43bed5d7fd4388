/*
 * Runs the whole application without a window and judges it by its exit code and printed text.
 * Play builds and runs one App and returns its output, while the data directory passed in is what
 * carries progress from one run to the next. The last test checks argument parsing alone, without
 * building an App.
 */
#include "app/App.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

std::string Play(const std::filesystem::path& dataDir, int levels, uint64_t seed) {
    App::Options options;
    options.headless = true;
    options.levels = levels;
    options.seed = seed;
    options.dataDir = dataDir.string();
    App app;
    std::string error;
    // Google Test's fatal ASSERT macros cannot be used in a function that returns a value, so a
    // failure is recorded here and the output is still returned.
    EXPECT_TRUE(app.Build(options, &error)) << error;
    std::ostringstream out, err;
    EXPECT_EQ(app.Run(out, err), 0) << err.str();
    return out.str();
}

// Removes what an earlier test run left behind. Call it once per saved game: a second call with
// the same name would wipe the progress.
std::filesystem::path Fresh(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / name;
    std::filesystem::remove_all(dir);
    return dir;
}

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST(HeadlessRunTest, TheSameSeedPlaysTheSameFiveLevels) {
    // Separate directories, since a shared one would make the second run continue from the first
    // one's progress.
    const std::string first = Play(Fresh("veyra-run-a"), 5, 42);
    const std::string second = Play(Fresh("veyra-run-b"), 5, 42);
    EXPECT_EQ(first, second);
    // Five level lines and one progress line.
    EXPECT_EQ(Lines(first), 6) << first;
    // Searching backwards from position 0 can match nowhere else, so this tests how the text
    // starts.
    EXPECT_EQ(first.rfind("level 1: ", 0), 0u) << first;
    EXPECT_NE(first.find("progress: level "), std::string::npos);
    EXPECT_EQ(first.find("timeout"), std::string::npos) << "every level ends by itself:\n" << first;
    EXPECT_NE(Play(Fresh("veyra-run-c"), 5, 43), first) << "another seed, another run";
}

TEST(HeadlessRunTest, ProgressCarriesOverToTheNextRun) {
    const std::filesystem::path dir = Fresh("veyra-run-persist");
    const std::string first = Play(dir, 3, 5);
    const std::string second = Play(dir, 1, 5);
    // The second run starts where the first one's saved progress left off.
    const size_t at = first.find("progress: level ");
    ASSERT_NE(at, std::string::npos);
    // 16 is the length of "progress: level "; stoi then reads digits up to the first other
    // character.
    const int next = std::stoi(first.substr(at + 16));
    EXPECT_EQ(second.rfind("level " + std::to_string(next) + ": ", 0), 0u) << first << second;
    // Numbered as the level lines: the level after the last one won, the same one after a loss.
    const size_t last = first.rfind("level ", at - 1);
    const int lastLevel = std::stoi(first.substr(last + 6));
    // The result follows the first ": " after the level number: "level 3: win" must lead to 4, any
    // other result to 3 again.
    const bool won = first.compare(first.find(": ", last) + 2, 3, "win") == 0;
    EXPECT_EQ(next, lastLevel + (won ? 1 : 0)) << first;
}

TEST(HeadlessRunTest, CommandLine) {
    App::Options options;
    std::string error;
    EXPECT_TRUE(
        App::ParseArguments({"--headless", "--levels", "3", "--seed", "9", "--data-dir", "/tmp/x"}, options, &error));
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.levels, 3);
    EXPECT_EQ(options.seed, 9u);
    EXPECT_EQ(options.dataDir, "/tmp/x");
    // Covers missing values, a word, a negative and a fraction where a whole number is needed, and
    // an unknown option.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--levels"},
                                                {"--levels", "x"},
                                                {"--levels", "-1"},
                                                {"--seed", "1.5"},
                                                {"--data-dir"},
                                                {"--what"}}) {
        App::Options o;
        EXPECT_FALSE(App::ParseArguments(bad, o, &error)) << bad[0];
        EXPECT_FALSE(error.empty());
    }
    App::Options help;
    EXPECT_TRUE(App::ParseArguments({"--help"}, help, &error));
    EXPECT_TRUE(help.help);
    EXPECT_NE(App::Usage().find("--headless"), std::string::npos);
}

} // namespace
