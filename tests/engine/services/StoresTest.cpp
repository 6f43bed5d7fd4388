#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "engine/services/DataDir.h"
#include "engine/services/PreferencesStore.h"
#include "engine/services/ProtectedStorage.h"

namespace fs = std::filesystem;
using namespace engine;
using engine::testing::TempDir;

namespace {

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
    const std::string dir = temp / "a/b/veyra-arena";
    std::string error;
    ASSERT_TRUE(DataDir::EnsureOwnerOnly(dir, &error)) << error;
    EXPECT_EQ(ModeOf(dir), 0700u);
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
    store.SetString("PlayerName", "Zoë 'x'); DROP TABLE preferences; --");
    EXPECT_EQ(store.GetInt("Level"), 7);
    EXPECT_FLOAT_EQ(store.GetFloat("Volume"), 0.25f);
    // A key of another type, or a missing one, gives the default.
    EXPECT_EQ(store.GetInt("Volume", -1), -1);
    EXPECT_EQ(store.GetString("Level", "none"), "none");
    EXPECT_FLOAT_EQ(store.GetFloat("Missing", 2.5f), 2.5f);
    ASSERT_TRUE(store.Save()) << store.LastError();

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
        store.DeleteKey("a");
        EXPECT_FALSE(store.HasKey("a"));
        ASSERT_TRUE(store.Save());
    }
    {
        PreferencesStore store(file);
        EXPECT_FALSE(store.HasKey("a"));
        EXPECT_TRUE(store.HasKey("b"));
        store.DeleteAll();
        store.SetInt("d", 4); // written after the wipe, so it stays
        ASSERT_TRUE(store.Save());
    }
    PreferencesStore store(file);
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_FALSE(store.HasKey("c"));
    EXPECT_EQ(store.GetInt("d"), 4);
}

// A child saves, changes more without saving, and is killed: the parent finds exactly the save.
TEST(PreferencesStoreTest, SurvivesKilledProcessAndDropsUnsaved) {
    TempDir temp;
    const std::string file = temp / PreferencesStore::FILE_NAME;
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
        pause();
        _exit(0);
    }
    close(ready[1]);
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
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
        if (level == ServiceLogLevel::Warning) {
            warnings.push_back(text);
        }
    });
    writeGarbage();
    {
        PreferencesStore store(file, log);
        EXPECT_EQ(store.MovedAsideTo(), file + ".not-a-database");
        EXPECT_FALSE(store.HasKey("Level"));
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
    EXPECT_EQ(warnings.size(), 2u);
}

TEST(PreferencesStoreTest, AFileThatCannotBeOpenedIsStillAnError) {
    TempDir temp;
    EXPECT_THROW(PreferencesStore store(temp / "missing-folder/preferences.sqlite"), std::runtime_error);
}

TEST(ProtectedStorageTest, OwnerOnlyAndRoundTrip) {
    TempDir temp;
    const std::string folder = temp / ProtectedStorage::FOLDER_NAME;
    {
        ProtectedStorage storage(folder);
        EXPECT_FALSE(storage.Get("save-key-auth-token").has_value());
        ASSERT_TRUE(storage.Set("save-key-auth-token", "tok-123"));
        EXPECT_EQ(storage.Get("save-key-auth-token").value_or(""), "tok-123");
    }
    EXPECT_EQ(ModeOf(folder), 0700u);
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
    ServiceLog log([&](ServiceLogLevel, const std::string& text) { logged += text + "\n"; });
    {
        ProtectedStorage storage(folder, log);
        ASSERT_TRUE(storage.Set("kept", "first-secret-value"));
    }
    // Replace the table by a view so that every write fails inside SQLite.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder + "/" + ProtectedStorage::FILE_NAME).c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE secrets; CREATE VIEW secrets AS SELECT 'k' AS key, 'v' AS value;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    ProtectedStorage storage(folder, log);
    EXPECT_FALSE(storage.Set("save-key-auth-token", "second-secret-value"));
    EXPECT_FALSE(storage.Delete("save-key-auth-token"));
    EXPECT_NE(storage.LastError().find("save-key-auth-token"), std::string::npos);
    EXPECT_FALSE(logged.empty());
    for (const std::string& text : {logged, storage.LastError()}) {
        EXPECT_EQ(text.find("secret-value"), std::string::npos) << text;
    }
}
