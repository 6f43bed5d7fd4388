// A desktop in the game's real window with the dev stack: the window's wallet road shows the connection code
// (the window's default: a desktop has no wallet app), the code is read off the window as a phone's camera
// would read the screen, or its COPY LINK puts the link on the desktop's clipboard, the link goes to the
// stack's reference wallet, and the window goes on to the connected panel with the NFT list; with a wallet
// that refuses, the window shows the refusal instead. The game runs on an X server of its own, a laptop's
// 1366x768.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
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

// What a shell command prints, without its trailing line ends.
std::string Output(const std::string& command) {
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

// What zbarimg reads in the picture; empty when it finds no code.
std::string Scan(const fs::path& picture) {
    return Output("zbarimg --raw -q \"" + picture.string() + "\" 2>/dev/null");
}

// Runs argv with the extra environment, in a process group of its own, its output (both streams) in a file.
pid_t Spawn(std::vector<std::string> args, const std::vector<std::string>& extraEnv, const fs::path& out,
            int keepFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (keepFd >= 0) posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = extraEnv;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& x : extraEnv)
            replaced = replaced || x.rfind(name, 0) == 0;
        if (!replaced) env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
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
        if (std::system("command -v Xvfb >/dev/null && command -v zbarimg >/dev/null") != 0) {
            GTEST_SKIP() << "needs Xvfb and zbarimg";
        }
        ASSERT_NE(std::getenv("VEYRA_SETTINGS"), nullptr);
        settings = stack_admin::StackSettings();
        wallet = settings.Admin("wallet");
        Admin(wallet + "/reset", nlohmann::json::object());
        dir = fs::temp_directory_path() / ("veyra-qr-window-" + std::to_string(getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        StartDisplay();
        // The stack's settings with the bridge's protocol; UseV2 switches them to the relay's.
        nlohmann::json values = nlohmann::json::parse(ReadFile(std::getenv("VEYRA_SETTINGS")));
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
        for (pid_t* p : {&pid, &xserver}) {
            if (*p > 0) {
                kill(-*p, SIGKILL);
                waitpid(*p, nullptr, 0);
            }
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

    // An X server of the test's own at a laptop's size: the game's clicks move its pointer only, and the
    // clipboard and the screen the tools read are its own. The server names its display once it is up.
    void StartDisplay() {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        xserver = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1366x768x24", "-nolisten", "tcp"}, {},
                        dir / "xvfb.txt", fds[1]);
        close(fds[1]);
        ASSERT_GT(xserver, 0);
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&ready, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << ReadFile(dir / "xvfb.txt");
        display = ":" + number;
    }

    // The game in its window, walking the wallet road through the panel, its output in a file.
    void StartGame(const std::vector<std::string>& extra = {}) {
        // The window's own size: the first window fits the display.
        std::vector<std::string> args = {VEYRA_ARENA_EXE, "--autoplay",           "--connect-wallet",
                                         "--verbose",     "--screenshots",        (dir / "shots").string(),
                                         "--data-dir",    (dir / "data").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        pid =
            Spawn(args, {"DISPLAY=" + display, "VEYRA_SETTINGS=" + (dir / "settings.json").string()}, dir / "out.txt");
        ASSERT_GT(pid, 0);
    }

    // A command on the test's display; what it printed and its exit status.
    std::pair<std::string, int> OnTheDisplay(const std::string& command) {
        const fs::path out = dir / "command.txt";
        const int status =
            std::system(("DISPLAY=" + display + " " + command + " >\"" + out.string() + "\" 2>&1").c_str());
        return {ReadFile(out), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    }

    // The code as a phone reads it off the window's picture.
    std::string ScanTheWindow() {
        std::string uri;
        const fs::path shot = dir / "shots" / "qr-code.png";
        // The picture may still be being written when it first shows up.
        WaitFor(60, [&] { return fs::exists(shot) && !(uri = Scan(shot)).empty(); });
        return uri;
    }

    // The game started, its code read off the window and handed to the phone's wallet, which takes it: the code.
    void ScanIntoTheWallet(std::string& uri) {
        StartGame();
        uri = ScanTheWindow();
        ASSERT_EQ(uri.rfind("wc:", 0), 0u) << ReadFile(dir / "out.txt");
        const nlohmann::json opened = Admin(settings.WalletOpener().url, nlohmann::json{{"uri", uri}});
        EXPECT_EQ(opened["ok"], true) << opened.dump();
    }

    // The window goes on as after a deep link: connected, the NFT list drawn.
    void WaitForTheNftList() {
        EXPECT_TRUE(WaitFor(60, [&] { return fs::exists(dir / "shots" / "3-nft-list.png"); }))
            << ReadFile(dir / "out.txt");
    }

    // Ends the connected run, its pictures written whole, and gives its output, which told of the code and
    // the connection.
    std::string StopTheConnectedGame() {
        std::this_thread::sleep_for(std::chrono::seconds(1)); // the picture is written whole
        const std::string out = StopGame(true);
        EXPECT_NE(out.find("wallet: showing QR code\n"), std::string::npos) << out;
        EXPECT_NE(out.find("wallet: connected " + settings.DebugTestWallet() + " chain 137\n"), std::string::npos)
            << out;
        EXPECT_NE(out.find("nfts: 2\n"), std::string::npos) << out;
        return out;
    }

    // The code's contents reach no line of the run's output, verbose ones included: its URI carries the session's
    // topic and, after keyField, its key. The topic.
    static std::string ExpectTheCodeInNoLine(const std::string& out, const std::string& uri,
                                             const std::string& keyField) {
        const std::string topic = uri.substr(3, uri.find('@') - 3);
        const std::string key = uri.substr(uri.find(keyField) + keyField.size());
        EXPECT_EQ(out.find(topic), std::string::npos) << out;
        EXPECT_EQ(out.find(key), std::string::npos) << "the key reaches no line\n" << out;
        return topic;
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
    std::string display;
    pid_t xserver = 0;
    pid_t pid = 0;
};

} // namespace

TEST_F(QrConnectWindowTest, APhoneScanningTheWindowsCodeConnectsTheWallet) {
    std::string uri;
    ASSERT_NO_FATAL_FAILURE(ScanIntoTheWallet(uri));
    EXPECT_NE(uri.find("@1?bridge="), std::string::npos) << uri;
    EXPECT_NE(uri.find("&key="), std::string::npos) << uri;
    WaitForTheNftList();
    const std::string out = StopTheConnectedGame();
    EXPECT_EQ(Scan(dir / "shots" / "3-nft-list.png"), "") << "the code is gone once connected";
    const std::string topic = ExpectTheCodeInNoLine(out, uri, "&key=");
    const nlohmann::json session = Admin(wallet + "/state")["sessions"][0];
    EXPECT_EQ(session["handshakeTopic"], topic);
    EXPECT_EQ(session["accounts"], nlohmann::json::array({settings.DebugTestWallet()}));
}

TEST_F(QrConnectWindowTest, UnderV2TheCodeCarriesThePairingUriAndConnects) {
    UseV2();
    std::string uri;
    ASSERT_NO_FATAL_FAILURE(ScanIntoTheWallet(uri));
    EXPECT_NE(uri.find("@2?expiryTimestamp="), std::string::npos) << uri;
    EXPECT_NE(uri.find("&relay-protocol=irn&symKey="), std::string::npos) << uri;
    WaitForTheNftList();
    const std::string out = StopTheConnectedGame();
    ExpectTheCodeInNoLine(out, uri, "symKey=");
}

TEST_F(QrConnectWindowTest, AWalletThatRefusesIsShownInTheWindow) {
    Admin(wallet + "/mode", nlohmann::json{{"mode", "reject"}});
    std::string uri;
    ASSERT_NO_FATAL_FAILURE(ScanIntoTheWallet(uri));
    // The road pictures the refusal, closes the popup and ends the run.
    const std::string out = StopGame(false);
    EXPECT_NE(out.find("wallet: showing QR code\n"), std::string::npos) << out;
    EXPECT_NE(out.find("wallet: rejected\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("wallet: connected"), std::string::npos) << out;
    ASSERT_TRUE(fs::exists(dir / "shots" / "qr-rejected.png"));
    EXPECT_EQ(Scan(dir / "shots" / "qr-rejected.png"), "") << "no code to scan after the refusal";
    EXPECT_EQ(Admin(wallet + "/state")["sessions"][0]["status"], "rejected");
}

TEST_F(QrConnectWindowTest, CopyLinkAndTheStacksScanCommandConnectTheWindow) {
    if (std::system("command -v xclip >/dev/null && command -v xwd >/dev/null") != 0) {
        GTEST_SKIP() << "needs xclip and xwd";
    }
    StartGame({"--copy-link"});
    const std::string shown = ScanTheWindow();
    ASSERT_EQ(shown.rfind("wc:", 0), 0u) << ReadFile(dir / "out.txt");
    // COPY LINK, pressed through the window's own events: the desktop's clipboard holds the code's link.
    ASSERT_TRUE(WaitFor(60, [&] { return ReadFile(dir / "out.txt").find("wallet: link") != std::string::npos; }));
    EXPECT_NE(ReadFile(dir / "out.txt").find("wallet: link copied\n"), std::string::npos) << ReadFile(dir / "out.txt");
    EXPECT_EQ(OnTheDisplay("xclip -o -selection clipboard").first, shown);
    // The stack's one-line phone reads the code off the screen itself and hands it to its wallet.
    const auto [said, status] =
        OnTheDisplay(std::string("node \"") + VEYRA_DEVSTACK_DIR + "/stack.js\" scan --wait 30");
    EXPECT_EQ(status, 0) << said;
    EXPECT_NE(said.find("scan: the wallet took the link"), std::string::npos) << said;
    EXPECT_EQ(said.find("key="), std::string::npos) << said;
    WaitForTheNftList();
    // The session's key does not linger on the clipboard once the session is made.
    EXPECT_EQ(OnTheDisplay("xclip -o -selection clipboard").first, "");
    const std::string out = StopTheConnectedGame();
    const std::string topic = ExpectTheCodeInNoLine(out, shown, "&key=");
    EXPECT_EQ(Admin(wallet + "/state")["sessions"][0]["handshakeTopic"], topic);
}
