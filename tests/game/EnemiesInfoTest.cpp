/*
 * Covers the roster of bot names grouped by country, from text to the names dealt out for a level.
 * Parse is checked alone on strings; the other tests build an EnemiesInfo from a resource folder
 * or directly from text and then ask it for entries. Each random generator has a fixed seed, so a
 * result repeats from run to run.
 */
#include "game/EnemiesInfo.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/services/Resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace game {
namespace {

TEST(EnemiesInfoTest, ParsesRecordsOfThreeLines) {
    struct Row {
        const char* name;
        std::string text;
        EnemiesInfo::Info expected;
    };
    // A record is a name, a country and a separator line, and it counts once its country line is
    // there: the closing "Luis" without one is dropped, while "C\nX\n" without a separator is
    // kept.
    const Row rows[] = {
        {"six lines, one country", "Ana\nSpain\n\nLuis\nSpain\n", {{"Spain", {"Ana", "Luis"}}}},
        {"last record without its country", "Ana\nSpain\n\nLuis", {{"Spain", {"Ana"}}}},
        {"countries in order of first sight", "A\nX\n\nB\nY\n\nC\nX\n", {{"X", {"A", "C"}}, {"Y", {"B"}}}},
        {"a carriage return stays in the line", "A\r\nX\r\n\r\n", {{"X\r", {"A\r"}}}},
        {"empty text", "", {}},
        {"a name alone", "A", {}},
    };
    for (const Row& row : rows) {
        EnemiesInfo::Info info;
        EnemiesInfo::Parse(row.text, info);
        EXPECT_EQ(info, row.expected) << row.name;
    }
}

TEST(EnemiesInfoTest, MissingResourceLogsTwoErrorsAndLeavesTheRosterEmpty) {
    // A folder of its own, into which no test writes a roster; the test that does write one uses
    // another folder.
    const std::filesystem::path root = std::filesystem::path(testing::TempDir()) / "enemies-info-missing";
    std::filesystem::create_directories(root);
    engine::Resources resources(root.string());
    engine::Random random(1);
    engine::Log log(false);
    // Must exist before the roster is built, because the errors are logged during its
    // construction.
    engine::LogCapture capture(log);
    EnemiesInfo enemies(resources, random, log);
    EXPECT_TRUE(enemies.GetInfo().empty());
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
    EXPECT_EQ(lines[0].text, "Couldn't read the enemies info file");
    EXPECT_EQ(lines[1].level, engine::LogLevel::Error);
    EXPECT_FALSE(lines[1].text.empty());
    // Bots of an empty roster stay nameless; the level still gets one entry per bot.
    EXPECT_EQ(enemies.GetEnemyInfos(3).size(), 3u);
}

TEST(EnemiesInfoTest, LoadsTheResourceAndDealsOneEntryPerBot) {
    const std::filesystem::path root = std::filesystem::path(testing::TempDir()) / "enemies-info-present";
    std::filesystem::create_directories(root);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the roster is read.
    std::ofstream(root / "EnemiesInfo.txt") << "A\nSpain\n\nB\nFrance\n\nC\nSpain\n";
    engine::Resources resources(root.string());
    engine::Random random(7);
    engine::Log log(false);
    EnemiesInfo enemies(resources, random, log);
    ASSERT_EQ(enemies.GetInfo().size(), 2u);
    // More bots than countries: the candidates start again once used up, so every bot has a name.
    for (const EnemiesInfo::EnemyInfo& e : enemies.GetEnemyInfos(6)) {
        EXPECT_FALSE(e.name.empty());
        if (e.country == "Spain") {
            EXPECT_TRUE(e.name == "A" || e.name == "C") << e.name;
        } else {
            EXPECT_EQ(e.country, "France");
            EXPECT_EQ(e.name, "B");
        }
    }
}

TEST(EnemiesInfoTest, CountriesRarelyRepeatWithinALevel) {
    std::string text;
    for (int c = 0; c < 12; ++c) {
        text += "Name" + std::to_string(c) + "\nCountry" + std::to_string(c) + "\n\n";
    }
    engine::Random random(3);
    EnemiesInfo enemies(text, random);
    int repeats = 0;
    // 400 levels of 5 bots give 1600 neighbouring pairs. Independent draws from 12 countries would
    // repeat in about 133 of them; the limit below works out to 1600 x 29 / 100 / 8 = 58.
    const int levels = 400;
    for (int level = 0; level < levels; ++level) {
        const auto infos = enemies.GetEnemyInfos(5);
        for (size_t i = 1; i < infos.size(); ++i) {
            repeats += infos[i].country == infos[i - 1].country;
        }
    }
    // A country stays a candidate after a draw 29 times in 100, and is then drawn again 1 time in 12 or fewer.
    EXPECT_LT(repeats, levels * 4 * 29 / 100 / 8);
    // Repeats are rare, not forbidden: a rule that removed a country for good after one draw would
    // fail here.
    EXPECT_GT(repeats, 0);
}

} // namespace
} // namespace game
