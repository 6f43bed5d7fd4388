// How the game plays, measured as a player would feel it: the autopilot plays many levels on several seeds,
// headless, and the run reports level lengths, levels that hit the time limit, the first level's win rate
// over many fresh starts and the falls that ended back on the island (a character taken for falling while
// it never left the ground).
//
//   game_play_measures [--seeds N] [--levels-per-seed N] [--first-level-seeds N]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/frontend/HeadlessFrontend.h"
#include "engine/services/AdvertisementService.h"
#include "engine/services/PreferencesStore.h"
#include "engine/services/RemoteSettings.h"
#include "engine/services/Resources.h"
#include "engine/ui/Button.h"
#include "game/Autopilot.h"
#include "game/CharacterController.h"
#include "game/Game.h"
#include "game/GameContent.h"
#include "game/GameServices.h"
#include "game/GameUI.h"
#include "game/Player.h"

namespace {

// In simulated seconds. PlayLevel multiplies it by FPS to get its frame cap, so a timed-out level
// enters the length statistics at about this value.
constexpr double LEVEL_TIME_LIMIT = 240;
constexpr int FPS = game::Game::TARGET_FRAME_RATE;

// One level's outcome. won and timedOut are never both true, and both false means the level was
// lost within the limit.
struct LevelResult {
    bool won = false;
    bool timedOut = false;
    double seconds = 0;
    int falseFalls = 0;
};

// One character's entry in the time-limit message; " stopped" is added when AddForce() is false.
// snprintf cuts a long name to fit the buffer instead of writing past it.
std::string Describe(const game::CharacterController& c) {
    const engine::Vector3 p = c.GetTransform().Position();
    char text[160];
    std::snprintf(text, sizeof text, "%s at (%.2f, %.2f, %.2f) scale %.2f%s", c.CharacterName().c_str(), p.x, p.y, p.z,
                  c.GetTransform().LocalScale().x, c.AddForce() ? "" : " stopped");
    return text;
}

// A fresh game (its own preferences, seeded randomness), played level after level as the headless app does.
class Session {
public:
    // The one seed drives both the engine's randomness and, XORed with a constant, the
    // autopilot's, so the two start from different values.
    Session(const std::filesystem::path& dir, uint64_t seed) : _autopilot(seed ^ 0xA070u) {
        std::filesystem::create_directories(dir);
        // main gives every session the same folder, so the old database has to go before the store
        // opens it; otherwise a seed would start from the progress of the one before.
        std::filesystem::remove(dir / "preferences.sqlite");
        std::string assets = engine::Resources::FindDefaultRoot();
        if (!std::filesystem::is_directory(assets)) {
            assets = VEYRA_SOURCE_ASSETS;
        }
        _resources = std::make_unique<engine::Resources>(assets);
        _preferences = std::make_unique<engine::PreferencesStore>((dir / "preferences.sqlite").string());
        engine::EngineConfig config;
        config.consoleLog = false;
        config.randomSeed = seed;
        _engine = std::make_unique<engine::Engine>(config);
        // False falls are counted from the log: a line counts only if it ends in exactly this
        // text. Rewording that message in the game would leave the count at zero without any
        // error.
        _engine->GetLog().AddSink([this](engine::LogLevel, std::string_view text) {
            constexpr std::string_view landed = " landed back on the island";
            if (text.size() >= landed.size() && text.substr(text.size() - landed.size()) == landed) {
                ++_falseFalls;
            }
        });
        // The services hold plain pointers to this object's members, and they are set before the
        // content is registered and the scene starts.
        game::GameServices& services = game::GameServices::Of(*_engine);
        services.resources = _resources.get();
        services.preferences = _preferences.get();
        services.remoteSettings = &_remote;
        services.advertisements = &_ads;
        std::string error;
        if (!game::GameContent::Register(*_engine, *_resources, {}, &error)) {
            std::fprintf(stderr, "the game's content did not load: %s\n", error.c_str());
            std::exit(1);
        }
        _frontend = std::make_unique<engine::HeadlessFrontend>(*_engine, 1.0f / FPS);
        // PlayLevel presses play and restart itself, and counts a level's frames from its own
        // press.
        _frontend->SetClickUiButtons(false);
        _frontend->SetAutopilot([this](engine::Engine& e, int) { _autopilot.Step(e); });
        _frontend->Start(game::GameContent::SCENE);
        // The scene gets one frame before the first PlayLevel, which uses Game and GameUI without
        // a null check.
        _frontend->RunFrames(1);
    }
    ~Session() { _engine->Quit(); }

    // Expects the play button to be ready to press and leaves the game that way again, by pressing
    // restart at the end, so calls can follow each other directly.
    LevelResult PlayLevel() {
        game::Game* g = game::Singleton::Get<game::Game>(*_engine);
        game::GameUI* ui = game::Singleton::Get<game::GameUI>(*_engine);
        // Landings logged in the closing second of the previous level came after its result was
        // taken; resetting here drops them, so they count for neither level.
        _falseFalls = 0;
        ui->playButton->Click();
        int frames = 0;
        // The condition also counts frames, so a level's length rests on it being called once per
        // frame: 3 * FPS calls make 3.0 seconds.
        const bool ended = _frontend->RunUntil(
            [&]() {
                ++frames;
                return g->CurrentState() == "win" || g->CurrentState() == "loss";
            },
            static_cast<int>(LEVEL_TIME_LIMIT * FPS));
        LevelResult result;
        result.timedOut = !ended;
        result.won = ended && g->CurrentState() == "win";
        result.seconds = frames / static_cast<double>(FPS);
        result.falseFalls = _falseFalls;
        if (!ended) {
            // Who was left and where: what held the level up.
            std::string left;
            // A bot's reference may be empty by now, or its object may lack a controller; both are
            // skipped.
            for (const engine::Ref<engine::GameObject>& bot : g->Enemies()) {
                if (game::CharacterController* c = bot ? bot->GetComponent<game::CharacterController>() : nullptr) {
                    left += " " + Describe(*c);
                }
            }
            if (game::CharacterController* p = g->GetPlayer()) {
                left += " " + Describe(*p);
            }
            std::fprintf(stderr, "a level hit the time limit (arena %s):%s\n",
                         g->ArenaObject() != nullptr ? g->ArenaObject()->Name().c_str() : "none", left.c_str());
            // Gets the stuck level to its end, so that the restart below serves it like the
            // others. The result is already filled in, so this death is not reported as a loss.
            g->DebugKillPlayer();
        }
        // This second is not part of result.seconds.
        _frontend->RunSeconds(1.0f);
        ui->restartButton->Click();
        _frontend->RunFrames(1);
        return result;
    }

private:
    // Members are destroyed in reverse order, so the engine goes before the stores and services it
    // points to. Keep _engine declared after them and _frontend after _engine.
    std::unique_ptr<engine::Resources> _resources;
    std::unique_ptr<engine::PreferencesStore> _preferences;
    engine::RemoteSettings _remote;
    engine::AdvertisementService _ads;
    std::unique_ptr<engine::Engine> _engine;
    std::unique_ptr<engine::HeadlessFrontend> _frontend;
    game::Autopilot _autopilot;
    int _falseFalls = 0;
};

// Takes the value after the first match of name. Values below 1 and text that is no number become
// 1, so "--seeds 0" and "--seeds abc" both run one seed; a name standing last, without a value,
// gives the fallback. The minimum of 1 keeps main's list of lengths non-empty and its divisors
// above zero.
int Arg(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string_view(argv[i]) == name) {
            return std::max(1, std::atoi(argv[i + 1]));
        }
    }
    return fallback;
}

} // namespace

int main(int argc, char** argv) {
    const int seeds = Arg(argc, argv, "--seeds", 10);
    const int levelsPerSeed = Arg(argc, argv, "--levels-per-seed", 100);
    const int firstLevelSeeds = Arg(argc, argv, "--first-level-seeds", 200);
    // A folder of this run's own: runs side by side do not share preferences.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("veyra-play-measures-" + std::to_string(getpid()));

    std::vector<double> lengths;
    int timeouts = 0, wins = 0, falseFalls = 0;
    for (int s = 0; s < seeds; ++s) {
        // Lives for one pass of the loop, so its database is closed before the next session
        // deletes the file in the same folder.
        Session session(dir, 1000 + s);
        for (int i = 0; i < levelsPerSeed; ++i) {
            const LevelResult r = session.PlayLevel();
            lengths.push_back(r.seconds);
            timeouts += r.timedOut ? 1 : 0;
            wins += r.won ? 1 : 0;
            falseFalls += r.falseFalls;
        }
    }
    std::sort(lengths.begin(), lengths.end());
    const size_t n = lengths.size();
    // With 5 lengths this is element 2; with 4 it is the mean of elements 1 and 2.
    const double median = n % 2 == 1 ? lengths[n / 2] : (lengths[n / 2 - 1] + lengths[n / 2]) / 2;

    // Each of these sessions plays a single level on fresh preferences. Their seeds start at 5000,
    // apart from those above as long as --seeds is at most 4000.
    int firstWins = 0;
    for (int s = 0; s < firstLevelSeeds; ++s) {
        Session session(dir, 5000 + s);
        firstWins += session.PlayLevel().won ? 1 : 0;
    }

    // With an error code the removal does not throw, so a folder that cannot be deleted does not
    // cost the report.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    std::printf("levels played:            %zu (%d seeds x %d)\n", n, seeds, levelsPerSeed);
    std::printf("levels at the time limit: %d\n", timeouts);
    // The percentile index n * 9 / 10 stays below n: 1000 levels give element 900, a single level
    // gives element 0.
    std::printf("level length:             shortest %.1f s, median %.1f s, 90th percentile %.1f s, longest %.1f s\n",
                lengths.front(), median, lengths[n * 9 / 10], lengths.back());
    std::printf("levels won:               %.1f%%\n", 100.0 * wins / n);
    std::printf("false falls per level:    %.3f\n", static_cast<double>(falseFalls) / n);
    std::printf("first level won:          %d of %d fresh starts (%.1f%%)\n", firstWins, firstLevelSeeds,
                100.0 * firstWins / firstLevelSeeds);
    return 0;
}
