#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class AdvertisementService;
class DeviceInfo;
class Engine;
class HeadlessFrontend;
class PreferencesStore;
class RemoteSettings;
class Resources;
} // namespace engine

// The application: parses the command line, builds the engine with its services, registers the game's
// templates and the start-up hooks, and runs a frontend.
class App {
public:
    struct Options {
        bool help = false;
        bool headless = false;
        int levels = 1;
        uint64_t seed = 1;
        std::string dataDir;
        std::string assetsDir;
        bool verbose = false;
        bool trace = false;
        // The window (desktop frontend).
        std::string screenshot;         // save the last of `frames` frames as PNG, then quit
        std::string levelEndScreenshot; // with autoplay: the first level end's screen as PNG, then quit
        int frames = 0;                 // frames to run; 0: until the window closes
        bool autoplay = false;          // the autopilot plays and presses the buttons
        int windowWidth = 540;
        int windowHeight = 960;
        bool fitWindow = true;         // the default size shrinks to the display; --window sets it exactly
        std::string selectNft;         // the NFT to play the levels with (headless)
        bool connectWallet = false;    // press connect once the SDK is up (headless; in the window through the panel)
        int connectAfterSeconds = 0;   // that many real seconds after the SDK is up
        bool disconnectWallet = false; // end the wallet session (headless)
        std::optional<std::string> signMessage; // ask the connected wallet to sign this text (headless)
        std::string screenshots;                // a picture of every step of the window's wallet road, in this folder
        bool walletApp = false;                 // in the window too, the settings' wallet apps count as installed
        bool copyLink = false;                  // the window's wallet road presses the code's COPY LINK
    };
    // RunDesktop's answer when there is no display (Run then plays headless).
    static constexpr int NO_DISPLAY = 3;
    static constexpr int MAX_CONNECT_AFTER_SECONDS = 3600;
    // What one headless level ended with.
    struct LevelLine {
        int level = 0;
        std::string result;
        int rank = 0;
        int kills = 0;
        int totalKills = 0;
        std::string rankTitle;
    };
    using StartupHook = std::function<void(engine::Engine&)>;

    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // False (with the reason) on a bad command line.
    static bool ParseArguments(const std::vector<std::string>& args, Options& options, std::string* error);
    static std::string Usage();

    // Builds the engine, its services and the scene content. False (with the reason) when it cannot.
    bool Build(const Options& options, std::string* error);
    // Extra start-up hooks (the SDK's), run by the engine before / after the first scene load.
    void AddStartupHook(bool afterSceneLoad, StartupHook hook);

    // Plays the levels with the autopilot; one line per level, then the saved progress.
    int RunHeadless(std::ostream& out);
    // The desktop window, when the desktop frontend is built in.
    int RunDesktop(std::ostream& out, std::ostream& err);
    int Run(std::ostream& out, std::ostream& err);

    static std::string FormatLevel(const LevelLine& line);
    engine::Engine* GetEngine() const { return _engine.get(); }

private:
    void StartEngine();
    bool PlayLevel(engine::HeadlessFrontend& frontend, LevelLine& line);

    void BindSdk();
    void InstallSdk();
    void ReportBackend(engine::HeadlessFrontend& frontend, std::ostream& out);
    void ReportAnalytics(engine::HeadlessFrontend& frontend, std::ostream& out);
    void UnbindSdk();

    Options _options;
    std::unique_ptr<engine::Engine> _engine;
    bool _sdkBound = false;
    std::vector<std::pair<bool, StartupHook>> _hooks;
};
