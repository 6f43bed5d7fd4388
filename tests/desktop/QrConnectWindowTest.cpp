// A desktop without a wallet app, in the game's real window with the dev stack: the window's wallet road shows
// the connection code, the saved picture of the window is read with zbarimg as a phone's camera would read
// the screen, the URI goes to the stack's reference wallet, and the window goes on to the connected panel with
// the NFT list; with a wallet that refuses, the window shows the refusal instead.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/interop/wallet/session/StackAdmin.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using stack_admin::Admin;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What zbarimg reads in the picture; empty when it finds no code.
std::string Scan(const fs::path& picture) {
    const std::string command = "zbarimg --raw -q \"" + picture.string() + "\" 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string text;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    pclose(pipe);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

bool WaitFor(int seconds, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
}

class QrConnectWindowTest : public testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v xvfb-run >/dev/null && command -v zbarimg >/dev/null") != 0) {
            GTEST_SKIP() << "needs xvfb-run and zbarimg";
        }
        const char* stack = std::getenv("VEYRA_SETTINGS");
        ASSERT_NE(stack, nullptr);
        settings = stack_admin::StackSettings();
        wallet = settings.Admin("wallet");
        Admin(wallet + "/reset", nlohmann::json::object());
        dir = fs::temp_directory_path() / ("veyra-qr-window-" + std::to_string(getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The stack's settings on a desktop without a wallet app.
        std::ifstream in(stack);
        nlohmann::json values = nlohmann::json::parse(in);
        values["installedWalletApps"] = nlohmann::json::array();
        values["walletProtocol"] = "v1";
        std::ofstream(dir / "settings.json") << values.dump(2);
    }
    // The same settings with the relay's protocol, and its wallet as the phone's.
    void UseV2() {
        nlohmann::json values = nlohmann::json::parse(ReadFile(dir / "settings.json"));
        values["walletProtocol"] = "v2";
        std::ofstream(dir / "settings.json") << values.dump(2);
        wallet = settings.Admin("walletV2");
        Admin(wallet + "/reset", nlohmann::json::object());
    }
    void TearDown() override {
        if (pid > 0) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (!wallet.empty()) Admin(wallet + "/reset", nlohmann::json::object());
        if (const char* keep = std::getenv("VEYRA_SCREENSHOT_DIR")) {
            std::error_code ignored;
            fs::create_directories(keep, ignored);
            for (const char* name : {"qr-code.png", "qr-rejected.png", "3-nft-list.png"}) {
                if (fs::exists(dir / "shots" / name)) {
                    fs::copy_file(dir / "shots" / name, fs::path(keep) / (std::string("qr-window-") + name),
                                  fs::copy_options::overwrite_existing, ignored);
                }
            }
        }
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // The game in its window on an X server of its own (its clicks move that server's pointer only), walking the
    // wallet road through the panel, its output in a file.
    void StartGame() {
        const std::string out = (dir / "out.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::vector<std::string> args = {"xvfb-run",
                                         "-a",
                                         "-s",
                                         "-screen 0 540x960x24",
                                         VEYRA_ARENA_EXE,
                                         "--autoplay",
                                         "--connect-wallet",
                                         "--verbose",
                                         "--screenshots",
                                         (dir / "shots").string(),
                                         "--data-dir",
                                         (dir / "data").string()};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = {"VEYRA_SETTINGS=" + (dir / "settings.json").string()};
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string(*e).rfind("VEYRA_SETTINGS=", 0) != 0) env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // A process group of its own, so the X server goes with the game.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        ASSERT_EQ(posix_spawnp(&pid, "xvfb-run", &actions, &attributes, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }

    // The code as a phone reads it off the window's picture.
    std::string ScanTheWindow() {
        std::string uri;
        const fs::path shot = dir / "shots" / "qr-code.png";
        // The picture may still be being written when it first shows up.
        WaitFor(60, [&] { return fs::exists(shot) && !(uri = Scan(shot)).empty(); });
        return uri;
    }

    // Ends the run as closing the window would, and gives its output.
    std::string StopGame(bool ask) {
        if (ask) kill(-pid, SIGTERM);
        int status = 0;
        const bool ended = WaitFor(60, [&] { return waitpid(pid, &status, WNOHANG) == pid; });
        EXPECT_TRUE(ended) << "the game did not end";
        if (ended) pid = 0;
        return ReadFile(dir / "out.txt");
    }

    engine::DeploymentSettings settings;
    std::string wallet;
    fs::path dir;
    pid_t pid = 0;
};

} // namespace

TEST_F(QrConnectWindowTest, APhoneScanningTheWindowsCodeConnectsTheWallet) {
    StartGame();
    const std::string uri = ScanTheWindow();
    ASSERT_EQ(uri.rfind("wc:", 0), 0u) << ReadFile(dir / "out.txt");
    EXPECT_NE(uri.find("@1?bridge="), std::string::npos) << uri;
    EXPECT_NE(uri.find("&key="), std::string::npos) << uri;
    // The phone's wallet app takes the code.
    const nlohmann::json opened = Admin(settings.WalletOpener().url, nlohmann::json{{"uri", uri}});
    EXPECT_EQ(opened["ok"], true) << opened.dump();
    // The window goes on as after a deep link: connected, the NFT list drawn.
    EXPECT_TRUE(WaitFor(60, [&] { return fs::exists(dir / "shots" / "3-nft-list.png"); })) << ReadFile(dir / "out.txt");
    EXPECT_EQ(Scan(dir / "shots" / "3-nft-list.png"), "") << "the code is gone once connected";
    std::this_thread::sleep_for(std::chrono::seconds(1)); // the picture is written whole
    const std::string out = StopGame(true);
    EXPECT_NE(out.find("wallet: showing QR code\n"), std::string::npos) << out;
    EXPECT_NE(out.find("wallet: connected " + settings.DebugTestWallet() + " chain 137\n"), std::string::npos) << out;
    EXPECT_NE(out.find("nfts: 2\n"), std::string::npos) << out;
    // The code's contents reach no line, verbose ones included: the URI carries the session key.
    const std::string topic = uri.substr(3, uri.find('@') - 3);
    const std::string key = uri.substr(uri.find("&key=") + 5);
    EXPECT_EQ(out.find(topic), std::string::npos) << out;
    EXPECT_EQ(out.find(key), std::string::npos) << out;
    const nlohmann::json session = Admin(wallet + "/state")["sessions"][0];
    EXPECT_EQ(session["handshakeTopic"], topic);
    EXPECT_EQ(session["accounts"], nlohmann::json::array({settings.DebugTestWallet()}));
}

TEST_F(QrConnectWindowTest, UnderV2TheCodeCarriesThePairingUriAndConnects) {
    UseV2();
    StartGame();
    const std::string uri = ScanTheWindow();
    ASSERT_EQ(uri.rfind("wc:", 0), 0u) << ReadFile(dir / "out.txt");
    EXPECT_NE(uri.find("@2?expiryTimestamp="), std::string::npos) << uri;
    EXPECT_NE(uri.find("&relay-protocol=irn&symKey="), std::string::npos) << uri;
    const nlohmann::json opened = Admin(settings.WalletOpener().url, nlohmann::json{{"uri", uri}});
    EXPECT_EQ(opened["ok"], true) << opened.dump();
    EXPECT_TRUE(WaitFor(60, [&] { return fs::exists(dir / "shots" / "3-nft-list.png"); })) << ReadFile(dir / "out.txt");
    std::this_thread::sleep_for(std::chrono::seconds(1)); // the picture is written whole
    const std::string out = StopGame(true);
    EXPECT_NE(out.find("wallet: showing QR code\n"), std::string::npos) << out;
    EXPECT_NE(out.find("wallet: connected " + settings.DebugTestWallet() + " chain 137\n"), std::string::npos) << out;
    EXPECT_NE(out.find("nfts: 2\n"), std::string::npos) << out;
    const std::string topic = uri.substr(3, uri.find('@') - 3);
    const std::string key = uri.substr(uri.find("symKey=") + 7);
    EXPECT_EQ(out.find(topic), std::string::npos) << out;
    EXPECT_EQ(out.find(key), std::string::npos) << out;
}

TEST_F(QrConnectWindowTest, AWalletThatRefusesIsShownInTheWindow) {
    Admin(wallet + "/mode", nlohmann::json{{"mode", "reject"}});
    StartGame();
    const std::string uri = ScanTheWindow();
    ASSERT_EQ(uri.rfind("wc:", 0), 0u) << ReadFile(dir / "out.txt");
    Admin(settings.WalletOpener().url, nlohmann::json{{"uri", uri}});
    // The road pictures the refusal, closes the popup and ends the run.
    const std::string out = StopGame(false);
    EXPECT_NE(out.find("wallet: showing QR code\n"), std::string::npos) << out;
    EXPECT_NE(out.find("wallet: rejected\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("wallet: connected"), std::string::npos) << out;
    ASSERT_TRUE(fs::exists(dir / "shots" / "qr-rejected.png"));
    EXPECT_EQ(Scan(dir / "shots" / "qr-rejected.png"), "") << "no code to scan after the refusal";
    EXPECT_EQ(Admin(wallet + "/state")["sessions"][0]["status"], "rejected");
}
