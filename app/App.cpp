/*
 * Turns a command line into options, builds an engine with its services, SDK and game content from
 * them, and plays the game in a window or headless. ParseArguments fills an Options, Build keeps
 * it and creates the engine, and Run needs a Build that succeeded, because it works on that
 * engine. Start-up hooks gathered during Build wait in a list and reach the engine when a run
 * starts. Whether the SDK was bound is one shared flag: it decides if a headless run handles
 * wallets and reports on the backend, and if teardown has SDK work to undo. Headless levels go one
 * at a time through PlayLevel, which fills a line that FormatLevel prints.
 */
#include "app/App.h"

#include <charconv>
#include <filesystem>
#include <ostream>

#include "app/HeadlessWallet.h"
#include "app/HeadlessWalletSession.h"
#include "app/PacedFrames.h"
#include "engine/core/Engine.h"
#include "engine/frontend/HeadlessFrontend.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/CloudAnalyticsClient.h"
#include "engine/services/DeploymentSettings.h"
#include "engine/services/PreferencesStore.h"
#include "engine/services/RemoteSettings.h"
#include "engine/services/Resources.h"
#include "engine/services/Services.h"
#include "engine/ui/Button.h"
#include "game/Analytics.h"
#include "game/Autopilot.h"
#include "game/CharacterController.h"
#include "game/Game.h"
#include "game/GameContent.h"
#include "game/GameServices.h"
#include "game/GameUI.h"
#include "platform/client/VQPlatformController.h"
#include "sdk/analytics/VeyraEvent.h"
#include "sdk/core/MainThreadDispatcher.h"
#include "sdk/core/VeyraConfigs.h"
#include "sdk/core/VeyraPlatformBindings.h"
#include "sdk/setup/VeyraSdkSetup.h"
#include "sdk/ui/VeyraPanelContent.h"

namespace {

constexpr const char* APPLICATION_ID = "io.veyra.arena";
// Goes to both the services and the SDK environment, so the two are given the same version.
constexpr const char* APPLICATION_VERSION = "0.1.0";
// A level that runs longer than this (simulated seconds) is called off as a loss.
constexpr float LEVEL_TIME_LIMIT = 240.0f;
// Real seconds a headless run waits at the end for the backend login, and then for the analytics queue.
constexpr int BACKEND_WAIT_SECONDS = 15;
// This wait starts after the login wait has ended, so together they can add up to 30 real seconds
// to a run.
constexpr int ANALYTICS_WAIT_SECONDS = 15;
// Simulated seconds the level-end screen stays before restart is pressed.
constexpr float END_SCREEN_SECONDS = 1.0f;

// Accepts the text only if the whole of it is one number: "12" gives 12, while "12x", " 12",
// "+12", an empty text and a number too large for T are refused. After a refusal the value may
// already be overwritten ("12x" leaves 12 behind), so callers must not use it.
template <class T> bool ParseNumber(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// The player's name as the game holds it (bounded at load), on one line: a control character in a stored name
// cannot start a line of its own.
std::string PrintableName(const std::string& name) {
    // The limit counts bytes, and a shorter name passes through whole.
    std::string out = name.substr(0, game::Game::MAX_PLAYER_NAME_BYTES);
    for (char& c : out) {
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 letters, would be
        // negative there, compare below 0x20 and turn into question marks.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return out;
}

} // namespace

App::App() = default;

App::~App() {
    // Scene objects (the SDK's among them) go first, then the SDK's loops, then the stores they wrote.
    if (_engine) {
        // There is no engine to quit if Build was not called. A Build that failed after creating
        // the engine still comes through here.
        _engine->Quit();
    }
    // Must run before the engine is released, since the SDK's teardown calls take the engine by
    // reference.
    UnbindSdk();
    _engine.reset();
}

// The defaults in this text are written by hand. Changing one in Options, or adding a flag to
// ParseArguments, means changing it here too.
std::string App::Usage() {
    return "usage: veyra-arena [--headless] [--levels N] [--seed S] [--data-dir DIR] [--assets DIR] [--verbose] "
           "[--trace]\n"
           "       [--window WxH] [--autoplay] [--frames N [--screenshot FILE]] [--select-nft ID]\n"
           "       [--connect-wallet] [--connect-wallet-after SECONDS] [--sign-message TEXT] [--disconnect-wallet]\n"
           "       [--screenshots DIR] [--wallet-app] [--copy-link]\n"
           "  --headless     play without a window: an autopilot plays N levels and prints one line per level\n"
           "  --levels N     levels to play headless (default 1)\n"
           "  --seed S       seed of every random draw (default 1)\n"
           "  --data-dir D   where progress is kept (default $XDG_DATA_HOME/veyra-arena)\n"
           "  --assets DIR   the data assets folder (default: app/assets found from the executable)\n"
           "  --verbose      print the engine's log lines too\n"
           "  --trace        print every character's place once a simulated second (to stderr)\n"
           "  --screenshot F render the window's frames and save the last one as PNG (needs --frames)\n"
           "  --level-end-screenshot F  with --autoplay: save the first level end's screen as PNG, then quit\n"
           "  --frames N     frames to run in the window, then quit\n"
           "  --autoplay     the autopilot plays in the window and presses the buttons\n"
           "  --window WxH   window size, exactly (default 540x960, smaller to fit the screen)\n"
           "  --select-nft ID  play the headless levels with the wallet's NFT of that id\n"
           "  --connect-wallet     connect the wallet app once the SDK is up, and wait for its answer (headless); "
           "with\n"
           "                       --autoplay in the window the road goes through the SDK panel: connect, pick the\n"
           "                       NFT (--select-nft, else the first), play to a reward, disconnect, then close\n"
           "  --connect-wallet-after S  as --connect-wallet, pressing connect S seconds after the SDK is up\n"
           "  --sign-message TEXT  ask the connected wallet to sign the text (personal_sign; headless)\n"
           "  --disconnect-wallet  end the wallet session (headless)\n"
           "  --screenshots D      save a picture of each step of the window's wallet road in folder D\n"
           "  --wallet-app         in the window too, the settings' installedWalletApps are installed: connect\n"
           "                       opens the wallet by deep link (a window's default is the code for a phone)\n"
           "  --copy-link          the window's wallet road presses the code's COPY LINK (the link goes on the\n"
           "                       desktop's clipboard)\n"
           "  --help         this text\n";
}

// Stops at the first bad argument, with the options read before it already stored, so on false the
// options are not to be used. When a flag that takes a value is repeated, the last one wins. Help
// does not end the parsing: a bad argument after --help still makes the call fail.
bool App::ParseArguments(const std::vector<std::string>& args, Options& options, std::string* error) {
    // Returns false itself so that each check can report and leave in one statement; the caller
    // may pass no error string.
    auto fail = [error](const std::string& why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument as the flag's value and moves the loop's index past it, so it is
        // not read again as a flag. The value is taken as it stands, even if it begins with
        // dashes; false means the command line ended.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--trace") {
            options.trace = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--levels") {
            // The order of the tests counts: the value must be fetched before it is parsed, and
            // parsed before its range is checked. Zero is allowed and makes a headless run that
            // plays nothing and prints the progress.
            if (!value(v) || !ParseNumber(v, options.levels) || options.levels < 0) {
                return fail("--levels needs a number of levels");
            }
        } else if (arg == "--seed") {
            // The seed is unsigned 64-bit, so the parser itself refuses a minus sign and anything
            // above that range.
            if (!value(v) || !ParseNumber(v, options.seed)) {
                return fail("--seed needs a non-negative integer");
            }
        } else if (arg == "--data-dir") {
            if (!value(options.dataDir) || options.dataDir.empty()) {
                return fail("--data-dir needs a folder");
            }
        } else if (arg == "--screenshot") {
            if (!value(options.screenshot) || options.screenshot.empty()) {
                return fail("--screenshot needs a file name");
            }
        } else if (arg == "--level-end-screenshot") {
            if (!value(options.levelEndScreenshot) || options.levelEndScreenshot.empty()) {
                return fail("--level-end-screenshot needs a file name");
            }
        } else if (arg == "--frames") {
            // Zero is refused because it is the default that stands for "not given": the window
            // then runs until it is closed, and the --screenshot check below relies on it.
            if (!value(v) || !ParseNumber(v, options.frames) || options.frames < 1) {
                return fail("--frames needs a number of frames");
            }
        } else if (arg == "--autoplay") {
            options.autoplay = true;
        } else if (arg == "--window") {
            // A missing value and a value without an x both end up as npos and share one error.
            // For "540x960" the x is at 3, giving "540" and "960"; "540x960x2" fails because
            // "960x2" is not wholly a number.
            const size_t x = (value(v) ? v.find('x') : std::string::npos);
            if (x == std::string::npos || !ParseNumber(v.substr(0, x), options.windowWidth) ||
                !ParseNumber(v.substr(x + 1), options.windowHeight) || options.windowWidth < 64 ||
                options.windowHeight < 64 || options.windowWidth > 16384 || options.windowHeight > 16384) {
                return fail("--window needs a size like 540x960");
            }
            options.fitWindow = false;
        } else if (arg == "--screenshots") {
            if (!value(options.screenshots) || options.screenshots.empty()) {
                return fail("--screenshots needs a folder");
            }
        } else if (arg == "--select-nft") {
            if (!value(options.selectNft) || options.selectNft.empty()) {
                return fail("--select-nft needs an NFT id");
            }
        } else if (arg == "--connect-wallet") {
            options.connectWallet = true;
        } else if (arg == "--copy-link") {
            options.copyLink = true;
        } else if (arg == "--wallet-app") {
            options.walletApp = true;
        } else if (arg == "--connect-wallet-after") {
            if (!value(v) || !ParseNumber(v, options.connectAfterSeconds) || options.connectAfterSeconds < 0 ||
                options.connectAfterSeconds > MAX_CONNECT_AFTER_SECONDS) {
                return fail("--connect-wallet-after needs seconds from 0 to " +
                            std::to_string(MAX_CONNECT_AFTER_SECONDS));
            }
            // Giving a delay asks for the connection too, so --connect-wallet need not be added.
            options.connectWallet = true;
        } else if (arg == "--disconnect-wallet") {
            options.disconnectWallet = true;
        } else if (arg == "--sign-message") {
            std::string text;
            if (!value(text)) return fail("--sign-message needs a text");
            // An empty text is accepted here, unlike the other text values; the optional keeps
            // "sign an empty text" apart from "sign nothing".
            options.signMessage = std::move(text);
        } else if (arg == "--assets") {
            if (!value(options.assetsDir) || options.assetsDir.empty()) {
                return fail("--assets needs a folder");
            }
        } else {
            return fail("unknown argument: " + arg);
        }
    }
    // Checked after the loop so that the two flags may come in either order.
    if (!options.screenshot.empty() && options.frames == 0) {
        return fail("--screenshot needs --frames N");
    }
    if (!options.levelEndScreenshot.empty() && !options.autoplay) {
        return fail("--level-end-screenshot needs --autoplay");
    }
    return true;
}

// The order matters: the services must be open before the SDK, the game's wiring and the content
// can take settings and resources from them. On false the engine may already exist half built; the
// destructor copes with that, but the App must not be run.
bool App::Build(const Options& options, std::string* error) {
    _options = options;
    std::string assets = options.assetsDir.empty() ? engine::Resources::FindDefaultRoot() : options.assetsDir;
#ifdef VEYRA_SOURCE_ASSETS
    // A build folder outside the source tree still finds the tree's assets.
    std::error_code ignored;
    // A folder given with --assets is kept even if it does not exist. The error_code overload
    // keeps a failed file check from throwing; it then counts as "not a directory".
    if (options.assetsDir.empty() && !std::filesystem::is_directory(assets, ignored)) {
        assets = VEYRA_SOURCE_ASSETS;
    }
#endif

    engine::EngineConfig config;
    config.randomSeed = options.seed;
    config.consoleLog = options.verbose;
    _engine = std::make_unique<engine::Engine>(config);
    if (!options.verbose) {
        // Quiet runs still report errors, and what the player must be told (a file set aside, progress reset).
        _engine->GetLog().AddSink([](engine::LogLevel level, std::string_view text) {
            if (level == engine::LogLevel::Error || level == engine::LogLevel::Notice) {
                // A string_view need not end in a zero byte, so the length is passed along with
                // the pointer.
                std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
            }
        });
    }

    // One set of services for the game and the SDK: the preferences, the settings, the ad network.
    engine::Services& services = _engine->UseModule<engine::Services>();
    engine::ServicesConfig servicesConfig;
    servicesConfig.dataDir = options.dataDir;
    servicesConfig.assetsRoot = assets;
    servicesConfig.headless = options.headless;
    servicesConfig.applicationId = APPLICATION_ID;
    servicesConfig.applicationVersion = APPLICATION_VERSION;
    // A failure here comes before the SDK is bound, so teardown has only the engine to take down.
    if (!services.Open(servicesConfig, error)) {
        return false;
    }
    // Binds and installs the SDK now, but the work that needs a scene is only queued as hooks
    // until a run starts.
    BindSdk();
    game::GameServices& wiring = game::GameServices::Of(*_engine);
    // These are addresses of objects the services hand out by reference; the wiring gets no copies
    // of its own.
    wiring.preferences = &services.GetPreferences();
    wiring.resources = &services.GetResources();
    wiring.remoteSettings = &services.GetRemoteSettings();
    wiring.deviceInfo = &services.GetDeviceInfo();
    wiring.advertisements = &services.GetAdvertisements();
    // The services module moves the ad network's clock every frame itself.
    wiring.pumpAdvertisements = false;

    game::GameContent::Options content;
    const nlohmann::json& ids = services.GetSettings().Get("adGameIds");
    // The JSON library's value() throws on anything but an object, so a settings file without
    // these ids must skip it. Inside an object, a missing platform simply gives an empty id.
    if (ids.is_object()) {
        content.androidGameId = ids.value("android", std::string());
        content.iosGameId = ids.value("ios", std::string());
    }
    if (!game::GameContent::Register(*_engine, services.GetResources(), content, error)) {
        return false;
    }
    // The SDK panel's templates, for the SDK's object template.
    return VeyraSDK::Scripts::UI::VeyraPanelContent::Register(*_engine, services.GetResources(), error);
}

// The SDK's backend road, when the deployment names a backend: its configuration records before the first
// scene, the dispatcher and the login after it.
void App::BindSdk() {
    engine::Services& services = _engine->UseModule<engine::Services>();
    const std::string backendHost = services.GetSettings().BackendHost();
    // With no backend host nothing is bound and no hook is queued: the game plays without the SDK,
    // and a headless run leaves out the backend and analytics lines.
    if (backendHost.empty()) {
        return;
    }
    engine::Log* log = &_engine->GetLog();
    VeyraSDK::Scripts::VeyraPlatformServices sdk;
    sdk.engine = _engine.get();
    sdk.log = log;
    sdk.resources = &services.GetResources();
    sdk.preferences = &services.GetPreferences();
    sdk.secrets = &services.GetProtectedStorage();
    sdk.device = &services.GetDeviceInfo();
    sdk.backendHost = backendHost;
    sdk.caFile = services.GetSettings().CaFile();
    sdk.backendApiKey = services.GetSettings().BackendApiKey();
    // Backend console lines join the engine's log, so they show with --verbose and stay out of the level lines.
    sdk.console = [log](const std::string& line) { log->Info(line); };
    VeyraSDK::Scripts::VeyraPlatformBindings::Bind(sdk);
    // Set before the install, whose failure is only logged, so the binding is undone at teardown
    // even when the SDK did not install.
    _sdkBound = true;
    InstallSdk();
    // False places this hook before the first scene load, so the configuration and the SDK object
    // are there when the scene comes up.
    AddStartupHook(false, [](engine::Engine& engine) {
        VeyraSDK::Scripts::VeyraConfigs::Init();
        VeyraSDK::Scripts::Setup::VeyraSdkSetup::CreateSdkObject(engine);
    });
    AddStartupHook(true, [](engine::Engine& engine) {
        engine::GameObject& dispatcher = engine.GetScene().CreateObject("MainThreadDispatcher");
        dispatcher.AddComponent<VeyraSDK::Scripts::MainThreadDispatcher>();
        // The hook runs for the first scene load alone, so the object has to outlive later loads;
        // nothing here would create it again.
        engine.GetScene().DontDestroyOnLoad(dispatcher);
        VeyraSDK::Scripts::Platform::VQPlatformController::Init();
    });
}

// Undoes the set-up in reverse: the controller started last goes first, then the installed SDK,
// then the bindings beneath it. Clearing the flag first makes a second call do nothing.
void App::UnbindSdk() {
    if (!_sdkBound) {
        return;
    }
    _sdkBound = false;
    VeyraSDK::Scripts::Platform::VQPlatformController::Dispose();
    VeyraSDK::Scripts::Setup::VeyraSdkSetup::Uninstall(*_engine);
    VeyraSDK::Scripts::VeyraPlatformBindings::Unbind(*_engine);
}

// The SDK's orchestrator, analytics and remote switch, and the game's analytics door opening onto VeyraEvent.
void App::InstallSdk() {
    engine::Services& services = _engine->UseModule<engine::Services>();
    VeyraSDK::Scripts::Setup::VeyraSdkEnvironment environment;
    environment.engine = _engine.get();
    environment.services = &services;
    environment.applicationVersion = APPLICATION_VERSION;
#ifndef NDEBUG
    // Debug builds turn the keys on whatever the settings say; release builds need the setting,
    // which counts as false when absent.
    environment.debugKeys = true;
#else
    environment.debugKeys = services.GetSettings().GetBool("debugKeys", false);
#endif
    std::string error;
    // A failed install does not stop the game. The reason is logged as an error, which quiet runs
    // print too, and the game's analytics hooks stay unconnected.
    if (!VeyraSDK::Scripts::Setup::VeyraSdkSetup::Install(environment, &error)) {
        _engine->GetLog().Error("veyra-arena: the SDK is off: " + error);
        return;
    }
    using VeyraSDK::Scripts::Analytics::VeyraEvent;
    game::AnalyticsHooks& door = game::AnalyticsHooks::Of(*_engine);
    // The game's hook carries just the level number, so the event's second argument is a fixed 0
    // here and on completion.
    door.onLevelStarted = [](int level) { VeyraEvent::OnLevelStarted(level, 0); };
    door.onLevelFailed = [](int level, float progression) { VeyraEvent::OnLevelFailed(level, progression); };
    door.onLevelCompleted = [](int level) { VeyraEvent::OnLevelCompleted(level, 0); };
}

// Only stores the hook. One added after StartEngine has run does not reach the engine.
void App::AddStartupHook(bool afterSceneLoad, StartupHook hook) {
    _hooks.emplace_back(afterSceneLoad, std::move(hook));
}

void App::StartEngine() {
    // The list is copied to the engine and not emptied, so a second call would register every hook
    // twice.
    for (auto& [after, hook] : _hooks) {
        _engine->AddStartupHook(after ? engine::StartupPhase::AfterSceneLoad : engine::StartupPhase::BeforeSceneLoad,
                                hook);
    }
}

// Gives, for example, "level 3: win, rank 1, kills 4, total kills 19, " followed by the rank
// title.
std::string App::FormatLevel(const LevelLine& line) {
    return "level " + std::to_string(line.level) + ": " + line.result + ", rank " + std::to_string(line.rank) +
           ", kills " + std::to_string(line.kills) + ", total kills " + std::to_string(line.totalKills) + ", " +
           line.rankTitle;
}

// Presses play, runs frames until the game reports a win or a loss or the time limit is reached,
// notes the result and presses restart, leaving the game ready for the next call. False means the
// game, its UI or the play button is missing; a lost or timed-out level still returns true.
bool App::PlayLevel(engine::HeadlessFrontend& frontend, LevelLine& line) {
    game::Game* g = game::Singleton::Get<game::Game>(frontend.GetEngine());
    game::GameUI* ui = game::Singleton::Get<game::GameUI>(frontend.GetEngine());
    if (g == nullptr || ui == nullptr || !ui->playButton) {
        return false;
    }
    // Level() counts from 0, so 0 is shown as level 1. It is read before play starts, so the line
    // names the level that was begun even if the count moves on at its end.
    line.level = g->Level() + 1;
    ui->playButton->Click();
    const float delta = frontend.FrameDelta();
    // Turns the limit into frames: at 60 frames a second, 240 seconds make about 14400.
    const int limit = static_cast<int>(LEVEL_TIME_LIMIT / delta);
    int traceFrame = 0;
    // The condition also does the tracing. The frame counter moves only while tracing is on, so it
    // must not be used as a general frame count.
    const bool ended = frontend.RunUntil(
        [this, g, &traceFrame]() {
            // Once a simulated second: where everyone stands.
            if (_options.trace && ++traceFrame % game::Game::TARGET_FRAME_RATE == 0) {
                std::string line = "t=" + std::to_string(traceFrame / 60);
                for (game::CharacterController* c : g->AliveCharacters()) {
                    const engine::Vector3 p = c->GetTransform().Position();
                    const engine::Vector3 v = c->Body()->Velocity();
                    // Numbers are shortened by cutting their text, not by rounding: 12.345678
                    // becomes "12.34" and -3.250000 becomes "-3.25".
                    line += " | " + c->CharacterName() + " (" + std::to_string(p.x).substr(0, 5) + "," +
                            std::to_string(p.y).substr(0, 4) + "," + std::to_string(p.z).substr(0, 5) +
                            ") v=" + std::to_string(v.Magnitude()).substr(0, 4) + (c->AddForce() ? "" : " stopped");
                }
                std::fprintf(stderr, "%s\n", line.c_str());
            }
            return g->CurrentState() == "win" || g->CurrentState() == "loss";
        },
        limit);
    if (!ended) {
        // Ends the level from outside so that the end screen and restart can follow as after any
        // other loss.
        g->DebugKillPlayer();
    }
    if (_options.trace) {
        std::fprintf(stderr, "level took %.1f simulated seconds\n",
                     traceFrame / static_cast<double>(game::Game::TARGET_FRAME_RATE));
    }
    // A level that ran out of time stays "timeout" here, whatever state killing the player led to.
    line.result = !ended ? "timeout" : g->CurrentState();
    // The scores are read before restart is pressed, while they still belong to this level.
    line.rank = g->Rank();
    line.kills = g->Kills();
    line.totalKills = g->TotalKills();
    line.rankTitle = g->GetRank();
    frontend.RunSeconds(END_SCREEN_SECONDS);
    if (ui->restartButton) {
        ui->restartButton->Click();
    }
    // Gives the restart a frame to take effect before the next level looks for the play button.
    frontend.RunFrames(1);
    return true;
}

// Returns 1 only when a level could not be started, and then without the progress and backend
// lines. Lost levels, timeouts and a failed login still return 0.
int App::RunHeadless(std::ostream& out) {
    StartEngine();
    engine::HeadlessFrontend frontend(*_engine, 1.0f / game::Game::TARGET_FRAME_RATE);
    // The autopilot presses on the play field; the buttons are pressed by the runner itself.
    frontend.SetClickUiButtons(false);
    // Derived from the run's seed, so a run can be repeated, yet different from the engine's own
    // seed: seed 1 gives the autopilot 0xA071.
    auto autopilot = std::make_shared<game::Autopilot>(_options.seed ^ 0xA070u);
    // The callback holds a share of the autopilot, which keeps it alive as long as the frontend
    // may call it.
    frontend.SetAutopilot([autopilot](engine::Engine& e, int) { autopilot->Step(e); });
    frontend.Start(game::GameContent::SCENE);
    frontend.RunFrames(1);
    std::unique_ptr<HeadlessWallet> wallet;
    if (_sdkBound) {
        wallet = std::make_unique<HeadlessWallet>(out, _options.selectNft);
    }
    // It lives through the levels, so what the wallet does meanwhile is printed.
    HeadlessWalletSession session(out, _options.connectWallet, _options.disconnectWallet, _options.signMessage,
                                  _options.connectAfterSeconds);
    // Goes before the NFT helper, so a connection asked for on the command line has had its turn
    // first.
    session.BeforeLevels(frontend, _sdkBound);
    if (wallet) {
        wallet->BeforeLevels(frontend);
    }
    for (int i = 0; i < _options.levels; ++i) {
        LevelLine line;
        if (!PlayLevel(frontend, line)) {
            out << "the game scene did not start\n";
            return 1;
        }
        out << FormatLevel(line) << "\n";
        // Only a real win counts as one; a timeout is passed on as not won.
        if (wallet) wallet->AfterLevel(frontend, line.result == "win");
    }
    game::Game* g = game::Singleton::Get<game::Game>(frontend.GetEngine());
    const engine::PreferencesStore& store = _engine->UseModule<engine::Services>().GetPreferences();
    // Numbered as the level lines are: the level the next run plays.
    const int nextLevel = (g != nullptr ? g->Level() : store.GetInt(game::Game::KEY_LEVEL, 0)) + 1;
    // Total kills come from the stored preferences, while the name and rank come from the running
    // game. Without a game the name falls back to the default and the rank is left out.
    out << "progress: level " << nextLevel << ", total kills " << store.GetInt(game::Game::KEY_TOTAL_KILLS, 0)
        << ", player " << PrintableName(g != nullptr ? g->PlayerName() : std::string(game::Game::DEFAULT_PLAYER_NAME));
    if (g != nullptr) {
        out << ", rank " << g->GetRank();
    }
    out << "\n";
    if (_sdkBound) {
        ReportBackend(frontend, out);
        ReportAnalytics(frontend, out);
    }
    return 0;
}

// Headless levels take a fraction of a second; the backend login runs on its own threads, so the front end
// idles in real time until it is done (bounded) and the run says how it went.
void App::ReportBackend(engine::HeadlessFrontend& frontend, std::ostream& out) {
    using VeyraSDK::Scripts::Platform::VQPlatformController;
    PacedFrames::RunUntil(frontend, BACKEND_WAIT_SECONDS, [] { return VQPlatformController::LoggedIn(); });
    // Asked again after the wait, because the wait also ends when its time is up.
    out << (VQPlatformController::LoggedIn() ? "backend: logged in\n" : "backend: not logged in\n");
}

// The session end goes out now, then the run waits (bounded, in real time) until the backend acknowledged what
// the SDK queued, and says what it did; what is left stays in the durable queue for the next run.
void App::ReportAnalytics(engine::HeadlessFrontend& frontend, std::ostream& out) {
    using VeyraSDK::Scripts::Setup::VeyraSdkSetup;
    engine::CloudAnalyticsClient& cloud = _engine->UseModule<engine::Services>().GetCloudAnalytics();
    if (VeyraSdkSetup::SdkInitialized(*_engine)) {
        // Must come before the wait, so that the session's last events are among those waited for.
        VeyraSdkSetup::QuitSdk(*_engine);
        // Until all is acknowledged, or the SDK is switched off (its client is closed then).
        PacedFrames::RunUntil(frontend, ANALYTICS_WAIT_SECONDS, [this, &cloud] {
            // The initialized check stands first so that the counts are not consulted once the SDK
            // is off. Done means three things at once: no event pending, nothing in the client's
            // queue and no request under way.
            if (!VeyraSdkSetup::SdkInitialized(*_engine) ||
                (VeyraSdkSetup::Analytics(*_engine).pending == 0 && cloud.Queued() == 0 && !cloud.InFlight())) {
                return true;
            }
            // The condition also drives the sending: when events are queued and no request is
            // under way it starts one, so each batch follows the last without overlapping it.
            if (!cloud.InFlight() && cloud.Queued() > 0) {
                cloud.Flush();
            }
            return false;
        });
    }
    // Taken after the wait, so the counts include what was acknowledged during it; it is printed
    // even if the SDK was not initialized.
    const VeyraSDK::Scripts::Setup::AnalyticsReport report = VeyraSdkSetup::Analytics(*_engine);
    out << "analytics: " << report.sent << " sent, " << report.acknowledged << " acknowledged, " << report.pending
        << " pending\n";
    // With 3 events not written and 0 at risk the line ends after "at risk"; with 2 at risk it
    // adds that they are lost at exit.
    if (report.notWritten > 0) {
        out << "analytics: the queue could not be written; " << report.notWritten
            << " events were kept in memory only, " << report.atRisk << " of them at risk"
            << (report.atRisk > 0 ? " (not acknowledged, lost at exit)\n" : "\n");
    }
}

#ifndef VEYRA_HAS_DESKTOP
// Stands in for the window in builds without one; its answer makes Run fall back to headless play.
int App::RunDesktop(std::ostream&, std::ostream& err) {
    err << "veyra-arena: this build has no desktop frontend; playing headless\n";
    return NO_DISPLAY;
}
#endif

int App::Run(std::ostream& out, std::ostream& err) {
    if (_options.headless) {
        return RunHeadless(out);
    }
    // Falling back is possible because the window's NO_DISPLAY answer comes before the engine is
    // started, so the hooks are still registered just once. When a picture was asked for, the code
    // is returned instead, as a headless run could not make it.
    const int code = RunDesktop(out, err);
    // No display (and no screenshot asked for): the game still plays, headless.
    return code == NO_DISPLAY && _options.screenshot.empty() && _options.levelEndScreenshot.empty() ? RunHeadless(out)
                                                                                                    : code;
}
