/*
 * Plays the whole game headless on damaged data folders and on a full disk, and checks that it
 * still exits with 0, prints its level and progress lines and names the problem on stderr. Each
 * case in the table prepares its own folder, PlayOneLevel runs the app there and returns the exit
 * code with both streams, and the assertions read only those. Table cases then play again in the
 * same folder, so what the first run left behind is tested as well.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/App.h"
#include "engine/services/PreferencesStore.h"
#include "engine/services/ProtectedStorage.h"
#include "tests/engine/services/SmallDisk.h"
#include "tests/engine/services/TestFiles.h"

namespace fs = std::filesystem;
using engine::testing::SmallDisk;
using engine::testing::TempDir;

namespace {

struct Played {
    // Stays -1 when Build fails, so a run that never started cannot pass for exit code 0.
    int code = -1;
    std::string out;
    std::string err;
};

// One headless level in that data folder; stderr is where a quiet run says what the player must know.
Played PlayOneLevel(const std::string& dataDir) {
    App::Options options;
    options.headless = true;
    options.levels = 1;
    options.dataDir = dataDir;
    Played run;
    ::testing::internal::CaptureStderr();
    {
        // This scope destroys the App before the capture is read, so anything it writes to stderr
        // while shutting down is collected too.
        App app;
        std::string error;
        if (app.Build(options, &error)) {
            std::ostringstream out, err;
            run.code = app.Run(out, err);
            run.out = out.str();
            run.err = err.str();
        } else {
            run.err = error;
        }
    }
    // Appended, because err already holds either the stream given to Run or the error from Build.
    run.err += ::testing::internal::GetCapturedStderr();
    return run;
}

void Garbage(const std::string& path) {
    // An ofstream creates no folders, and "protected" does not exist yet when the secrets case
    // runs.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "certainly not an SQLite database, just some text to fill the header page";
}

size_t LongestLine(const std::string& text) {
    size_t longest = 0;
    std::istringstream lines(text);
    // A last line without a newline counts too: "ab\ncdef" gives 4, and empty text gives 0.
    for (std::string line; std::getline(lines, line);)
        longest = std::max(longest, line.size());
    return longest;
}

} // namespace

// Whatever the data folder holds, the game starts, plays and says in one line what it set aside.
TEST(StartupTest, TheGameAlwaysStarts) {
    struct Case {
        const char* name;
        std::function<void(const std::string& dataDir)> make;
        const char* said;
    };
    const Case cases[] = {
        {"preferences that are not a database", [](const std::string& d) { Garbage(d + "/preferences.sqlite"); },
         "is not a database; moved aside to"},
        {"preferences of another shape",
         [](const std::string& d) {
             fs::create_directories(d);
             sqlite3* db = nullptr;
             sqlite3_open((d + "/preferences.sqlite").c_str(), &db);
             // A valid database with a table of the expected name but other columns, so opening it
             // succeeds and only a look at its shape can turn it down.
             sqlite3_exec(db, "CREATE TABLE preferences (name TEXT, level TEXT)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         "is a database of another shape; moved aside to"},
        {"a folder where the preferences should be",
         [](const std::string& d) { fs::create_directories(d + "/preferences.sqlite/x"); }, "is a folder, not a file"},
        {"damaged secrets", [](const std::string& d) { Garbage(d + "/protected/secrets.sqlite"); },
         "the player logs in afresh"},
        {"a stored name of 20 MiB with a forged line",
         [](const std::string& d) {
             fs::create_directories(d);
             engine::PreferencesStore store(d + "/preferences.sqlite");
             // 20u << 20 is 20,971,520 bytes, far over the 64 in the expected message. The newline
             // would put "level 99: win" at the start of a line of its own if the name were
             // printed raw.
             store.SetString("PlayerName", "Eve\nlevel 99: win, rank 1" + std::string(20u << 20, 'e'));
             store.Save();
         },
         "saved \"PlayerName\" is empty or longer than 64 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const std::string dataDir = temp / "data";
        c.make(dataDir);
        const Played run = PlayOneLevel(dataDir);
        EXPECT_EQ(run.code, 0) << run.err;
        // rfind from position 0 can match only at the very start, so this is a prefix test:
        // nothing may be printed before the level line.
        EXPECT_EQ(run.out.rfind("level 1: ", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("progress: level "), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        // Fails if the oversized name is echoed, even in part, on one long line.
        EXPECT_LT(LongestLine(run.out), 200u);
        EXPECT_EQ(run.out.find("level 99"), std::string::npos) << run.out;
        // The next run starts cleanly from what this one saved.
        const Played again = PlayOneLevel(dataDir);
        EXPECT_EQ(again.code, 0);
        // Only a second move is ruled out here; other messages on stderr are allowed.
        EXPECT_EQ(again.err.find("moved aside"), std::string::npos) << again.err;
    }
}

// A disk that is full at start: the game plays, keeps its progress in memory and says it cannot be saved.
TEST(StartupTest, AFullDiskAtStartStillPlays) {
    // 512u << 10 is 524,288 bytes, small enough to fill quickly. It is filled before the app is
    // built, so the game's very first write already meets a full disk.
    SmallDisk disk(512u << 10);
    // A machine that cannot mount the small disk skips the test with the reason instead of failing
    // it.
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    disk.Fill();
    const Played run = PlayOneLevel(disk / "data");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.rfind("level 1: ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("progress: level "), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("progress cannot be saved"), std::string::npos) << run.err;
}
