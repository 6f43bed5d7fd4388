/*
 * Checks the preferences store, the protected storage and the data folder helper, for the most
 * part on real files in a folder made for each test. The usual path is to write through one store
 * object, let its scope end and open another on the same file, so a value that comes back must
 * have reached the disk. Other tests spoil the file, use up the room or kill the process, then
 * look at what the next store returns, where the old file went and what was logged. Log callbacks
 * append to locals that the checks read afterwards.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "SmallDisk.h"
#include "TestFiles.h"
#include "engine/services/DataDir.h"
#include "engine/services/PreferencesStore.h"
#include "engine/services/ProtectedStorage.h"

namespace fs = std::filesystem;
using namespace engine;
using engine::testing::TempDir;

namespace {

// Keeps the permission bits and drops the file type. The struct starts zeroed, so a path that stat
// cannot read gives 0: that fails a comparison with 0700 or 0600, but would pass a check that
// merely wants no group or other bits.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

} // namespace

TEST(DataDirTest, LocatesByPrecedence) {
    struct Case {
        const char* explicitDir;
        const char* xdg;
        const char* home;
        std::string expected;
    };
    // An explicit folder is taken as it stands and wins over the rest; an XDG base gets
    // /veyra-arena appended, a home gets /.local/share/veyra-arena. With none of the three the
    // result is empty, a path that EnsureOwnerOnly refuses in the next test.
    const Case cases[] = {
        {"/srv/data", "/x", "/home/a", "/srv/data"},
        {"", "/x/share", "/home/a", "/x/share/veyra-arena"},
        {"", "relative/share", "/home/a", "/home/a/.local/share/veyra-arena"}, // only an absolute XDG path counts
        {"", nullptr, "/home/a", "/home/a/.local/share/veyra-arena"},
        {"", "", nullptr, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DataDir::Locate(c.explicitDir, c.xdg, c.home), c.expected)
            << c.explicitDir << "|" << (c.xdg ? c.xdg : "");
    }
}

TEST(DataDirTest, CreatesOwnerOnlyAndTightensExisting) {
    TempDir temp;
    // Neither a nor b exists yet, so the call has to make the parents as well.
    const std::string dir = temp / "a/b/veyra-arena";
    std::string error;
    ASSERT_TRUE(DataDir::EnsureOwnerOnly(dir, &error)) << error;
    EXPECT_EQ(ModeOf(dir), 0700u);
    // Plays the part of an existing folder that others can read: the second call must narrow it,
    // not just accept that it is there.
    chmod(dir.c_str(), 0755);
    ASSERT_TRUE(DataDir::EnsureOwnerOnly(dir, &error)) << error;
    EXPECT_EQ(ModeOf(dir), 0700u);
    EXPECT_FALSE(DataDir::EnsureOwnerOnly("", &error));
}

TEST(PreferencesStoreTest, KeyTypesAndDefaults) {
    TempDir temp;
    PreferencesStore store(temp / PreferencesStore::FILE_NAME);
    store.SetInt("Level", 7);
    store.SetFloat("Volume", 0.25f);
    // The quote and the SQL after it must come back unchanged from the file further down; pasted
    // into a statement as they are, they would break it. The ë checks that non-ASCII bytes survive
    // too.
    store.SetString("PlayerName", "Zoë 'x'); DROP TABLE preferences; --");
    EXPECT_EQ(store.GetInt("Level"), 7);
    EXPECT_FLOAT_EQ(store.GetFloat("Volume"), 0.25f);
    // A key of another type, or a missing one, gives the default.
    EXPECT_EQ(store.GetInt("Volume", -1), -1);
    // No conversion takes place: the integer 7 is not handed out as the text "7", the caller gets
    // its own default.
    EXPECT_EQ(store.GetString("Level", "none"), "none");
    EXPECT_FLOAT_EQ(store.GetFloat("Missing", 2.5f), 2.5f);
    ASSERT_TRUE(store.Save()) << store.LastError();

    // The first store is still open here, so two stores must be able to share one file. The values
    // are in it because Save ran before.
    PreferencesStore reopened(temp / PreferencesStore::FILE_NAME);
    EXPECT_EQ(reopened.GetInt("Level"), 7);
    EXPECT_FLOAT_EQ(reopened.GetFloat("Volume"), 0.25f);
    EXPECT_EQ(reopened.GetString("PlayerName"), "Zoë 'x'); DROP TABLE preferences; --");
    // Retyping a key replaces it.
    reopened.SetString("Level", "eight");
    EXPECT_EQ(reopened.GetInt("Level", -1), -1);
    EXPECT_EQ(reopened.GetString("Level"), "eight");
}

TEST(PreferencesStoreTest, DeletesTakeEffectOnSave) {
    TempDir temp;
    const std::string file = temp / PreferencesStore::FILE_NAME;
    {
        PreferencesStore store(file);
        store.SetInt("a", 1);
        store.SetInt("b", 2);
        store.SetInt("c", 3);
        ASSERT_TRUE(store.Save());
        // Gone from this object at once, before the save; the file follows with the next Save.
        store.DeleteKey("a");
        EXPECT_FALSE(store.HasKey("a"));
        ASSERT_TRUE(store.Save());
    }
    {
        PreferencesStore store(file);
        EXPECT_FALSE(store.HasKey("a"));
        EXPECT_TRUE(store.HasKey("b"));
        // The order counts: the wipe covers b and c, which came from the file, and must not
        // swallow d, which is set after it but written by the same Save.
        store.DeleteAll();
        store.SetInt("d", 4); // written after the wipe, so it stays
        ASSERT_TRUE(store.Save());
    }
    PreferencesStore store(file);
    // Neither b nor c was deleted by name, so their absence shows that DeleteAll reached the file.
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_FALSE(store.HasKey("c"));
    EXPECT_EQ(store.GetInt("d"), 4);
}

// A child saves, changes more without saving, and is killed: the parent finds exactly the save.
TEST(PreferencesStoreTest, SurvivesKilledProcessAndDropsUnsaved) {
    TempDir temp;
    const std::string file = temp / PreferencesStore::FILE_NAME;
    // Carries one byte from child to parent as the sign that the save and the unsaved changes are
    // both done, so the kill cannot come too early.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        PreferencesStore store(file);
        store.SetInt("Level", 12);
        store.SetString("PlayerName", "Kit");
        store.Save();
        store.SetInt("Level", 13); // never saved
        store.SetInt("TotalKills", 99);
        const char done = 'x';
        (void)!write(ready[1], &done, 1);
        // Keeps the store alive until the kill. SIGKILL cannot be caught, so no destructor runs
        // that could write the pending changes; _exit would skip it as well.
        pause();
        _exit(0);
    }
    // The parent must drop its own write end: if the child dies before writing, read then returns
    // 0 and the assertion fails, where an open copy would leave it blocked.
    close(ready[1]);
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    // Waiting makes sure the child is gone, along with any file locks it held, before the file is
    // opened again. The status then tells a death by signal from a normal exit.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    PreferencesStore store(file);
    EXPECT_EQ(store.GetInt("Level"), 12);
    EXPECT_EQ(store.GetString("PlayerName"), "Kit");
    EXPECT_FALSE(store.HasKey("TotalKills"));
}

TEST(PreferencesStoreTest, AFileThatIsNotADatabaseIsMovedAsideAndTheStoreStartsEmpty) {
    TempDir temp;
    const std::string file = temp / "garbage.sqlite";
    const std::string bytes = "this is certainly not an SQLite database, just some text to fill the header page";
    auto writeGarbage = [&]() {
        FILE* f = fopen(file.c_str(), "wb");
        fputs(bytes.c_str(), f);
        fclose(f);
    };
    // Gives at most 256 bytes, enough for the 80 written above, and an empty string if the file
    // cannot be opened, so a missing copy shows up as a failed comparison.
    auto read = [](const std::string& path) {
        std::string text;
        if (FILE* f = fopen(path.c_str(), "rb")) {
            char buffer[256];
            text.assign(buffer, fread(buffer, 1, sizeof buffer, f));
            fclose(f);
        }
        return text;
    };
    std::vector<std::string> warnings;
    ServiceLog log([&warnings](ServiceLogLevel level, const std::string& text) {
        // Other levels are left out, so the counts below speak of notices alone.
        if (level == ServiceLogLevel::Notice) {
            warnings.push_back(text);
        }
    });
    writeGarbage();
    {
        PreferencesStore store(file, log);
        EXPECT_EQ(store.MovedAsideTo(), file + ".not-a-database");
        EXPECT_FALSE(store.HasKey("Level"));
        // Saving works at once, because the bad file has been moved and its name is free for a new
        // database.
        store.SetInt("Level", 4);
        EXPECT_TRUE(store.Save());
    }
    EXPECT_EQ(read(file + ".not-a-database"), bytes) << "nothing is destroyed";
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("is not a database; moved aside to"), std::string::npos) << warnings[0];
    EXPECT_EQ(PreferencesStore(file).GetInt("Level"), 4) << "the fresh store is a good one";

    // Broken again: the first copy stays, the next one takes the next name.
    fs::remove(file);
    writeGarbage();
    PreferencesStore again(file, log);
    EXPECT_EQ(again.MovedAsideTo(), file + ".not-a-database-1");
    EXPECT_EQ(read(file + ".not-a-database"), bytes);
    // The list is never cleared: one notice came from the first store with this log and one from
    // the second.
    EXPECT_EQ(warnings.size(), 2u);
}

// Whatever is found where a store's file should be, the store opens: a file that is not the store's own is set
// aside with one notice; a place that cannot be written keeps the store in memory, and says so once.
TEST(StoresTest, AnUnusableFileIsSetAsideOrTheStorePlaysInMemory) {
    struct Case {
        const char* name;
        // Puts the obstacle at the path the store is about to open. Both stores are tested with
        // the same function, so it must not depend on which of them follows.
        std::function<void(const std::string& path)> make;
        const char* aside; // the suffix, or empty: in memory
        const char* notice;
    };
    auto garbage = [](const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "certainly not an SQLite database, just text to fill the header page";
    };
    // A sound SQLite file with tables named preferences and secrets but with unfitting columns, so
    // looking at table names alone would not reveal the problem. Both tables are there to let one
    // maker serve either store.
    auto otherShape = [](const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db,
                     "CREATE TABLE preferences (a, b); CREATE TABLE secrets (a); INSERT INTO preferences VALUES (1, 2)",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    };
    // The folder stands at the file's own path and is not empty, so a plain remove of that path
    // would fail.
    auto folder = [](const std::string& path) { fs::create_directories(path + "/inside"); };
    auto unwritable = [](const std::string& path) {
        // The store's folder is a file, so nothing can be made below it.
        const fs::path parent = fs::path(path).parent_path();
        fs::create_directories(parent.parent_path());
        std::ofstream(parent.string()) << "x";
    };
    const Case cases[] = {
        {"not a database", garbage, ".not-a-database", "is not a database; moved aside to"},
        {"another shape", otherShape, ".wrong-schema", "is a database of another shape; moved aside to"},
        {"a folder in its place", folder, ".not-a-file", "is a folder, not a file; moved aside to"},
        {"nowhere to write", unwritable, "", "cannot be used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        std::vector<std::string> notices;
        ServiceLog log([&notices](ServiceLogLevel level, const std::string& text) {
            if (level == ServiceLogLevel::Notice) notices.push_back(text);
        });
        const std::string prefsFile = temp / "data/preferences.sqlite";
        c.make(prefsFile);
        {
            PreferencesStore store(prefsFile, log);
            EXPECT_FALSE(store.HasKey("Level"));
            store.SetInt("Level", 4);
            // An empty suffix marks the case with no usable place and turns the expectations
            // around: with a suffix the store has a fresh file and Save succeeds; without one
            // nothing is moved, the store is memory-only and Save returns false.
            const bool aside = c.aside[0] != '\0';
            EXPECT_EQ(store.MovedAsideTo(), aside ? prefsFile + c.aside : "");
            EXPECT_EQ(store.InMemoryOnly(), !aside);
            EXPECT_EQ(store.Save(), aside);
            EXPECT_EQ(store.GetInt("Level"), 4) << "kept in memory either way";
            if (!aside) EXPECT_NE(store.LastError().find("progress cannot be saved"), std::string::npos);
            if (aside) EXPECT_TRUE(fs::exists(prefsFile + c.aside)) << "nothing is destroyed";
        }
        // Counted after the store is closed, so opening it, a failed Save and closing it gave a
        // single notice between them.
        ASSERT_EQ(notices.size(), 1u) << ::testing::PrintToString(notices);
        EXPECT_NE(notices[0].find(c.notice), std::string::npos) << notices[0];
        if (c.aside[0] == '\0') {
            EXPECT_NE(notices[0].find("progress cannot be saved"), std::string::npos) << notices[0];
        }

        notices.clear();
        // A second tree, because data already exists in the first one, and in the unwritable case
        // it is a file.
        const std::string secretsFolder = temp / "other/data/protected";
        c.make(secretsFolder + "/" + ProtectedStorage::FILE_NAME);
        ProtectedStorage secrets(secretsFolder, log);
        // Unlike Save above, Set reports success even when the secret is held in memory alone;
        // InMemoryOnly tells the two apart.
        EXPECT_TRUE(secrets.Set("save-key-auth-token", "fresh-token"));
        EXPECT_EQ(secrets.Get("save-key-auth-token").value_or(""), "fresh-token");
        EXPECT_EQ(secrets.InMemoryOnly(), c.aside[0] == '\0');
        ASSERT_EQ(notices.size(), 1u) << ::testing::PrintToString(notices);
        EXPECT_NE(notices[0].find(c.aside[0] == '\0' ? "for this run only" : "the player logs in afresh"),
                  std::string::npos)
            << notices[0];
        // Leaves out the folder case, where what was moved is not a regular file, and the
        // in-memory case, where nothing was moved. The mask picks the group and other bits: 0600 &
        // 077 is 0, while 0644 & 077 is 044.
        if (c.aside[0] != '\0' && fs::is_regular_file(secrets.MovedAsideTo())) {
            EXPECT_EQ(ModeOf(secrets.MovedAsideTo()) & 077, 0u) << "the set-aside secrets stay owner-only";
        }
    }
}

// A disk that is full at start: the game starts with what the file holds, keeps playing in memory, says once
// that progress cannot be saved, and saves again once there is room.
TEST(StoresTest, AFullDiskKeepsProgressInMemoryUntilThereIsRoom) {
    // Declared before the stores, so they are closed before the disk is unmounted. 256 KiB is
    // little enough to fill quickly.
    engine::testing::SmallDisk disk(256u << 10);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    const std::string file = disk / "preferences.sqlite";
    {
        // A database with Level 3 must be in place before the disk is filled; the scope closes it,
        // so the store below starts from the file alone.
        PreferencesStore store(file);
        store.SetInt("Level", 3);
        ASSERT_TRUE(store.Save());
    }
    disk.Fill();
    std::vector<std::string> lines;
    ServiceLog log([&lines](ServiceLogLevel level, const std::string& text) {
        if (level != ServiceLogLevel::Info) lines.push_back(text);
    });
    PreferencesStore store(file, log);
    EXPECT_EQ(store.GetInt("Level"), 3);
    // The long name needs new room on the disk, where a changed integer might fit into space the
    // file already has and let the save succeed.
    store.SetString("PlayerName", std::string(8192, 'n'));
    store.SetInt("Level", 4);
    EXPECT_FALSE(store.Save());
    EXPECT_NE(store.LastError().find("progress cannot be saved"), std::string::npos) << store.LastError();
    EXPECT_EQ(store.GetInt("Level"), 4);
    EXPECT_TRUE(fs::exists(file)) << "a sound file is never set aside";
    EXPECT_TRUE(store.MovedAsideTo().empty());
    disk.Free();
    // Nothing is set again after the failed Save: the same object must still hold its changes as
    // pending and write them now.
    EXPECT_TRUE(store.Save()) << store.LastError();
    EXPECT_EQ(PreferencesStore(file).GetInt("Level"), 4);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("progress cannot be saved"), std::string::npos) << lines[0];
}

TEST(ProtectedStorageTest, OwnerOnlyAndRoundTrip) {
    TempDir temp;
    const std::string folder = temp / ProtectedStorage::FOLDER_NAME;
    {
        ProtectedStorage storage(folder);
        EXPECT_FALSE(storage.Get("save-key-auth-token").has_value());
        // No Save follows: Set is enough by itself, and a second object finds the value in the
        // file further down.
        ASSERT_TRUE(storage.Set("save-key-auth-token", "tok-123"));
        EXPECT_EQ(storage.Get("save-key-auth-token").value_or(""), "tok-123");
    }
    EXPECT_EQ(ModeOf(folder), 0700u);
    // Goes through whatever is in the folder, not just the database by name, so a side file left
    // there has to be owner-only too.
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(ModeOf(entry.path().string()), 0600u) << entry.path();
    }
    // A loosened file is tightened at the next open; the value is still there.
    chmod((folder + "/" + ProtectedStorage::FILE_NAME).c_str(), 0644);
    ProtectedStorage storage(folder);
    EXPECT_EQ(ModeOf(folder + "/" + ProtectedStorage::FILE_NAME), 0600u);
    EXPECT_TRUE(storage.Has("save-key-auth-token"));
    ASSERT_TRUE(storage.Delete("save-key-auth-token"));
    EXPECT_FALSE(storage.Has("save-key-auth-token"));
}

TEST(ProtectedStorageTest, FailuresNeverShowTheValue) {
    TempDir temp;
    const std::string folder = temp / ProtectedStorage::FOLDER_NAME;
    std::string logged;
    // Takes in messages of every level, since a secret must not show up in the lowest one either.
    ServiceLog log([&](ServiceLogLevel, const std::string& text) { logged += text + "\n"; });
    {
        ProtectedStorage storage(folder, log);
        ASSERT_TRUE(storage.Set("kept", "first-secret-value"));
    }
    // Replace the table by a view so that every write fails inside SQLite.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder + "/" + ProtectedStorage::FILE_NAME).c_str(), &db), SQLITE_OK);
    // The view has columns named key and value, so they can still be selected, but SQLite refuses
    // to insert into or delete from a view that has no INSTEAD OF trigger.
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE secrets; CREATE VIEW secrets AS SELECT 'k' AS key, 'v' AS value;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    ProtectedStorage storage(folder, log);
    EXPECT_FALSE(storage.Set("save-key-auth-token", "second-secret-value"));
    EXPECT_FALSE(storage.Delete("save-key-auth-token"));
    // The key is expected in the message, so that a failure can be traced; it is the value that
    // has to stay out.
    EXPECT_NE(storage.LastError().find("save-key-auth-token"), std::string::npos);
    // Without this the search below could pass on an empty log.
    EXPECT_FALSE(logged.empty());
    for (const std::string& text : {logged, storage.LastError()}) {
        // Both values end in secret-value, so one search finds either: the one stored at the start
        // and the one refused just now.
        EXPECT_EQ(text.find("secret-value"), std::string::npos) << text;
    }
}
