/*
 * Plays the whole game through its states: "frontend" to "game" by the play button, on to "win" or
 * "loss", then back by "home" or on by "continue". Each test owns a GameWorld and drives it with
 * button clicks, events, the debug kills or moved bodies, then reads the Game object, the saved
 * preferences, the log or the camera. Many checks follow an event with no frame in between, so
 * they rely on the state changing within the call. Objects given up by the game may live until a
 * later frame, which is why several tests still read a bot just after its kill.
 */
#include "GameFixture.h"

#include "engine/physics/Rigidbody.h"
#include "engine/render/Animator.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/Analytics.h"
#include "game/Arena.h"
#include "game/CharacterController.h"
#include "game/Enemy.h"
#include "game/GameCamera.h"
#include "game/Player.h"

namespace game::test {
namespace {

// Plays into a level and waits until every bot stands and may move.
void StartLevel(GameWorld& world) {
    // The click alone only begins the level. Bots appear one by one during timeToStart, so the
    // extra 0.1 s lets the last of them arrive and the characters be released.
    world.GetUI().playButton->Click();
    world.Run(world.GetGame().timeToStart + 0.1f);
}

TEST(GameFlowTest, FrontEndBuildsTheFirstLevel) {
    GameWorld world("frontend");
    world.Start();
    Game& game = world.GetGame();
    EXPECT_EQ(game.CurrentState(), "frontend");
    ASSERT_NE(game.GetPlayer(), nullptr);
    ASSERT_NE(game.GetArena(), nullptr);
    EXPECT_EQ(game.GetPlayer()->CharacterName(), "Player");
    // Nobody may move before the level starts; the level start test expects the opposite once the
    // delay is over.
    EXPECT_FALSE(game.GetPlayer()->AddForce());
    // The player's own colour is taken out of the palette, so the bots cannot share it.
    EXPECT_EQ(game.RemainingColours().size(), game.characterColours.size() - 1);
    EXPECT_EQ(game.ArenaObject()->Name(), "Arena/Meadow");
}

TEST(GameFlowTest, HomeInTheFrontEndRebuildsArenaAndPlayer) {
    GameWorld world("home-in-frontend");
    world.Start();
    Game& game = world.GetGame();
    // Kept as addresses to compare with and not to be dereferenced later: both objects are
    // replaced by the event.
    engine::GameObject* player = game.PlayerObject();
    engine::GameObject* arena = game.ArenaObject();
    game.SendEvent("home");
    EXPECT_EQ(game.CurrentState(), "frontend");
    EXPECT_NE(game.PlayerObject(), player);
    EXPECT_NE(game.ArenaObject(), arena);
    // The count of arenas is taken only after some frames, which give the replaced one time to
    // leave the scene.
    world.Run(0.1f);
    EXPECT_EQ(world.engine->GetScene().FindObjectsOfType<Arena>().size(), 1u) << "the old arena is gone";
}

TEST(GameFlowTest, LevelStartSpawnsEveryBotWithinTheStartDelayThenEveryoneMoves) {
    GameWorld world("level-start");
    world.Start();
    Game& game = world.GetGame();
    world.GetUI().playButton->Click();
    EXPECT_EQ(game.CurrentState(), "game");
    EXPECT_FALSE(game.HasContinued());
    const double start = world.engine->GetTime().RealtimeSinceStartup();
    std::vector<double> placed;
    while (world.engine->GetTime().RealtimeSinceStartup() - start < game.timeToStart + 0.2) {
        // Adds at most one time per frame, read before the frame is run, so a recorded time can
        // lag behind the real spawn. The 2 * frame added to the bounds below absorbs this.
        if (game.Enemies().size() > placed.size()) {
            placed.push_back(world.engine->GetTime().RealtimeSinceStartup() - start);
        }
        world.frontend->RunFrames(1);
    }
    ASSERT_EQ(placed.size(), 5u);
    EXPECT_LT(placed.back(), game.timeToStart);
    const double frame = 1.0 / 60;
    // Each wait is at most the time left divided by the bots still to come: 3 s and 5 bots give 0.6 s first.
    for (size_t i = 1; i < placed.size(); ++i) {
        // For i = 4 the divisor is 5 - 3 = 2: if the fourth bot came at 1.8 s of 3 s, the fifth is
        // due within (3 - 1.8) / 2 = 0.6 s.
        const double bound = (game.timeToStart - placed[i - 1]) / (5 - (i - 1));
        EXPECT_LE(placed[i] - placed[i - 1], bound + 2 * frame) << "bot " << i;
    }
    EXPECT_LE(placed[1] - placed[0], 0.6 + 2 * frame);
    // Names, colours in palette order after the player's, and the move.
    for (size_t i = 0; i < game.Enemies().size(); ++i) {
        Enemy* bot = game.Enemies()[i]->GetComponent<Enemy>();
        ASSERT_NE(bot, nullptr);
        EXPECT_FALSE(bot->CharacterName().empty());
        EXPECT_TRUE(bot->AddForce());
        const auto& materials = bot->GetComponent<engine::Renderer>()->Materials();
        // Slot 1 carries the base colour. The player holds palette entry 0, so bot 0 gets entry 1,
        // and so on.
        EXPECT_EQ(materials[1]->GetColor(), game.characterColours[i + 1].baseColour) << i;
        ASSERT_TRUE(bot->countryFlag);
        EXPECT_NE(bot->countryFlag->GetSprite(), nullptr) << "every roster country has a flag";
    }
    EXPECT_TRUE(game.GetPlayer()->AddForce());
}

TEST(GameFlowTest, ALossRanksBehindTheStandingAndKeepsTheLevel) {
    GameWorld world("loss");
    world.Start();
    Game& game = world.GetGame();
    StartLevel(world);
    // The bots hold still, so all five still stand when the player is gone.
    for (const engine::Ref<engine::GameObject>& bot : game.Enemies()) {
        // Without this a bot could walk off or be pushed off during the player's fall, and the
        // rank of 6 checked below would vary.
        bot->GetComponent<Enemy>()->SetAddForce(false);
    }
    // Off the island: the player falls through the volume beneath.
    game.GetPlayer()->GetTransform().SetPosition(engine::Vector3(60, 0.5f, 60));
    EXPECT_TRUE(world.frontend->RunUntil([&game]() { return game.CurrentState() == "loss"; }, 600));
    ASSERT_EQ(game.AliveCharacters().size(), 5u) << "every bot still stands";
    // Five bots standing put the player behind them: 5 + 1 = 6.
    EXPECT_EQ(game.Rank(), 6);
    EXPECT_EQ(game.PlayerKilledBy(), game.PlayerName()) << "nobody touched the player";
    EXPECT_EQ(game.GetPlayer(), nullptr);
    EXPECT_EQ(game.Level(), 0);
    // The fallback of -1 tells "never written" from a stored 0. The next line uses it the other
    // way round: the total of 0 kills is written even on a loss.
    EXPECT_EQ(world.preferences->GetInt("Level", -1), -1) << "a loss writes no level";
    EXPECT_EQ(world.preferences->GetInt("TotalKills", -1), 0);
    EXPECT_FALSE(world.preferences->HasUnsavedChanges());
    EXPECT_EQ(game.GetNumberOfLosses(), 1);

    // Another lose, or a win after the player fell, changes nothing.
    game.SendEvent("lose");
    // Emptying the island would normally win and raise the level; in the "loss" state it must do
    // neither.
    game.DebugKillAllEnemies();
    EXPECT_EQ(game.CurrentState(), "loss");
    EXPECT_EQ(game.Level(), 0);
}

TEST(GameFlowTest, AKillIsCreditedToTheLastToucherAndTheLastBotFallingWins) {
    GameWorld world("kills");
    world.Start();
    Game& game = world.GetGame();
    StartLevel(world);
    Player* player = game.GetPlayer();
    ASSERT_EQ(game.Enemies().size(), 5u);
    const engine::Vector3 scale = player->TargetScale();

    // Touched by the player: the player's kill; touched by nobody: nobody's.
    Enemy* first = game.Enemies()[0]->GetComponent<Enemy>();
    // Stands in for a real collision: the kill goes to whoever is recorded here when the bot
    // falls.
    first->SetLastCollided(player);
    // Takes the bot out of the list at once, so the following Enemies()[0] is a different bot.
    game.OnEnemyKilled(&first->GetGameObject());
    EXPECT_EQ(game.Kills(), 1);
    EXPECT_EQ(player->TargetScale(), scale + engine::Vector3::One() * player->scaleIncreasePerKill);
    Enemy* second = game.Enemies()[0]->GetComponent<Enemy>();
    game.OnEnemyKilled(&second->GetGameObject());
    EXPECT_EQ(game.Kills(), 1);
    // A bot counted once even if it enters the volume twice.
    game.OnEnemyKilled(&second->GetGameObject());
    // 5 - 2 = 3: the repeated call for the second bot found nothing more to remove.
    EXPECT_EQ(game.Enemies().size(), 3u);
    // One bot's kill makes that bot grow.
    Enemy* killer = game.Enemies()[0]->GetComponent<Enemy>();
    Enemy* victim = game.Enemies()[1]->GetComponent<Enemy>();
    // Must be read before the kill, which raises it by scaleIncreasePerKill.
    const engine::Vector3 killerScale = killer->TargetScale();
    victim->SetLastCollided(killer);
    game.OnEnemyKilled(&victim->GetGameObject());
    EXPECT_EQ(killer->TargetScale(), killerScale + engine::Vector3::One() * killer->scaleIncreasePerKill);
    // Kills counts the player's kills alone, so another bot's success leaves it at 1.
    EXPECT_EQ(game.Kills(), 1);

    game.DebugKillAllEnemies();
    EXPECT_EQ(game.CurrentState(), "win");
    EXPECT_EQ(game.Rank(), 1);
    EXPECT_EQ(game.Level(), 1);
    // Still the single credited kill: the bots removed by the debug call were not last touched by
    // the player.
    EXPECT_EQ(game.TotalKills(), 1);
    EXPECT_EQ(world.preferences->GetInt("Level", -1), 1);
    EXPECT_EQ(world.preferences->GetInt("TotalKills", -1), 1);
    EXPECT_FALSE(player->AddForce());
    EXPECT_EQ(player->anim->CurrentState(), CharacterController::WIN);
    EXPECT_TRUE(player->flag->ActiveSelf());
    // Fireworks are launched one after another and not all at the win, so the count of 6 is
    // reached only after some seconds.
    world.Run(7);
    EXPECT_EQ(game.Fireworks().size(), 6u);

    // Home: the next arena, no fireworks left.
    game.SendEvent("home");
    EXPECT_EQ(game.CurrentState(), "frontend");
    EXPECT_TRUE(game.Fireworks().empty());
    // The win raised the level from 0 to 1, and odd levels play on the Ridge.
    EXPECT_EQ(game.ArenaObject()->Name(), "Arena/Ridge");
}

TEST(GameFlowTest, ALossNamesWhoTouchedThePlayerLast) {
    GameWorld world("killed-by");
    world.Start();
    Game& game = world.GetGame();
    engine::LogCapture log(world.engine->GetLog());
    StartLevel(world);
    Enemy* bully = game.Enemies()[0]->GetComponent<Enemy>();
    Enemy* victim = game.Enemies()[1]->GetComponent<Enemy>();
    victim->SetLastCollided(bully);
    game.OnEnemyKilled(&victim->GetGameObject());
    EXPECT_TRUE(log.Contains(victim->CharacterName() + " killed by " + bully->CharacterName()));
    // Set just before the kill, so that a bump during the start delay cannot leave another name.
    // The untouched case, where the player's own name is given, is in the loss test above.
    game.GetPlayer()->SetLastCollided(bully);
    game.DebugKillPlayer();
    EXPECT_EQ(game.PlayerKilledBy(), bully->CharacterName());
}

TEST(GameFlowTest, WithThePlayerGoneTheLoneBotWins) {
    GameWorld world("lone-bot");
    world.Start();
    Game& game = world.GetGame();
    StartLevel(world);
    // Has to come before the bots are removed: with the player still standing, one remaining bot
    // would not be the last character.
    game.SendEvent("lose");
    // Ends only because each call shortens the list, and stops at one, which leaves a winner to
    // look at.
    while (game.Enemies().size() > 1) {
        game.OnEnemyKilled(game.Enemies()[0].Get());
    }
    Enemy* last = game.Enemies()[0]->GetComponent<Enemy>();
    EXPECT_EQ(last->anim->CurrentState(), CharacterController::WIN);
    EXPECT_FALSE(last->AddForce());
    EXPECT_TRUE(last->flag->ActiveSelf());
}

TEST(GameFlowTest, ContinueGivesANewPlayerWithTheSizeEarned) {
    GameWorld world("continue");
    world.Start();
    Game& game = world.GetGame();
    StartLevel(world);
    Enemy* bot = game.Enemies()[0]->GetComponent<Enemy>();
    bot->SetLastCollided(game.GetPlayer());
    game.OnEnemyKilled(&bot->GetGameObject());
    // Copied now because the loss takes this player away; the one after "continue" is a new object
    // that must be given the size again.
    const engine::Vector3 grown = game.GetPlayer()->TargetScale();
    game.SendEvent("lose");
    game.SendEvent("continue");
    EXPECT_EQ(game.CurrentState(), "game");
    ASSERT_NE(game.GetPlayer(), nullptr);
    EXPECT_TRUE(game.GetPlayer()->AddForce());
    EXPECT_EQ(game.GetPlayer()->TargetScale(), grown);
    // The loss has already added the kill to the total, and continuing must neither add it again
    // nor take it back.
    EXPECT_EQ(game.TotalKills(), 1) << "the loss counted the kill";
}

// A bot that falls off takes its name label with it: the label does not hang over the island.
TEST(GameFlowTest, AFallingBotsLabelGoes) {
    GameWorld world("label-falls");
    world.Start();
    Game& game = world.GetGame();
    StartLevel(world);
    Enemy* bot = game.Enemies()[0]->GetComponent<Enemy>();
    world.Run(0.2f);
    ASSERT_TRUE(bot->uiObject->ActiveSelf());
    bot->GetTransform().SetPosition(engine::Vector3(80, 0.5f, 80)); // past the island's edge
    // Taken while the bot is surely alive, since its uiObject field cannot be read once the bot is
    // destroyed. A Ref turns false when its object goes, where a raw pointer would dangle.
    engine::Ref<engine::GameObject> label(bot->uiObject.Get());
    engine::Ref<Enemy> alive(bot);
    // Either outcome ends the wait: the bot has been destroyed, or it has lost its footing and may
    // no longer push.
    ASSERT_TRUE(world.frontend->RunUntil([&alive] { return !alive || !alive->AddForce(); }, 120));
    // Gives the label time to react, as hiding or removing it may come a frame after the bot's own
    // change.
    world.frontend->RunFrames(2);
    EXPECT_TRUE(!label || !label->ActiveSelf());
}

TEST(GameFlowTest, AFullDashNearTheEdgeThrowsABotOffWithinSeconds) {
    GameWorld world("dash-edge");
    world.Start();
    Game& game = world.GetGame();
    StartLevel(world);
    Player* player = game.GetPlayer();
    // Everyone but one bot far away; the player charges facing +x.
    for (size_t i = 1; i < game.Enemies().size(); ++i) {
        // Spaced 3 units apart, at x = 83, 86, 89 and 92, so that they do not land in one another.
        game.Enemies()[i]->GetTransform().SetPosition(engine::Vector3(80.0f + 3 * i, 0.5f, 80));
    }
    const engine::Vector2 centre(540, 960);
    world.frontend->PointerDown(centre);
    world.frontend->PointerMove(centre + engine::Vector2(200, 0), 1);
    // A little over the time that fills the charge; the check for exactly 1 also shows that
    // holding longer does not go beyond it.
    world.Run(1.1f);
    ASSERT_FLOAT_EQ(player->GetCharge(), 1);
    // Meadow's middle row runs to x = 10: the bot stands 1.5 units from the edge, the player 2 behind it (with
    // the game's damping a push is spent within about two units).
    engine::GameObject* bot = game.Enemies()[0].Get();
    // The bodies are placed only after the charging, because 1.1 s of simulation would have moved
    // them from these spots. Clearing the bot's speed leaves the push to do the work.
    bot->GetTransform().SetPosition(engine::Vector3(8.5f, 0.5f, 0));
    bot->GetComponent<engine::Rigidbody>()->SetVelocity(engine::Vector3::Zero());
    player->GetTransform().SetPosition(engine::Vector3(6.5f, 0.5f, 0));
    world.frontend->PointerUp(centre + engine::Vector2(200, 0));
    const double start = world.engine->GetTime().RealtimeSinceStartup();
    // Off the island: below its top, however long the fall to the destructor then takes.
    engine::Ref<engine::GameObject> pushed(bot);
    const bool off =
        world.frontend->RunUntil([&pushed]() { return !pushed || pushed->GetTransform().Position().y < 0; }, 60 * 5);
    EXPECT_TRUE(off);
    // The wait above allows more time than this, so a slow push fails here with the measured time
    // instead of just running out.
    EXPECT_LT(world.engine->GetTime().RealtimeSinceStartup() - start, 3.0);
    const bool gone = world.frontend->RunUntil(
        [&game, bot]() {
            // The captured pointer is only compared, never followed, as the bot may have been
            // destroyed by now.
            return std::none_of(game.Enemies().begin(), game.Enemies().end(),
                                [bot](const engine::Ref<engine::GameObject>& e) { return e.Get() == bot; });
        },
        60 * 5);
    EXPECT_TRUE(gone);
    // The credit comes from a real collision here, not from SetLastCollided. Bots that drop off
    // far away must not add to it.
    EXPECT_EQ(game.Kills(), 1);
}

TEST(GameFlowTest, SpawningWithTooFewLocationsOrNoArena) {
    GameWorld world("spawn-short");
    world.Start();
    Game& game = world.GetGame();
    engine::LogCapture log(world.engine->GetLog());
    const size_t locations = game.GetArena()->spawnLocations.size();
    // More bots than places, whatever the arena offers: with 6 places it would ask for 10.
    game.numEnemies = static_cast<int>(locations) + 4;
    world.GetUI().playButton->Click();
    world.Run(game.timeToStart + 0.2f);
    EXPECT_TRUE(log.Contains("Less number of spawn locations than enemies!!", engine::LogLevel::Error));
    EXPECT_EQ(game.Enemies().size(), locations) << "as many bots as there were places";

    game.SendEvent("lose");
    // Emptied before "home", because that event builds the next arena from this list.
    game.arenas.clear();
    game.SendEvent("home");
    world.frontend->RunFrames(1);
    EXPECT_EQ(game.GetArena(), nullptr);
    world.GetUI().playButton->Click();
    world.Run(0.5f);
    EXPECT_TRUE(log.Contains("Arena is null - can't spawn enemies", engine::LogLevel::Error));
    // The list may still hold entries of the previous level, so its size says nothing; what counts
    // is that no entry refers to a living bot.
    for (const engine::Ref<engine::GameObject>& bot : game.Enemies()) {
        EXPECT_FALSE(bot) << "only the last level's bots, all gone";
    }
}

TEST(GameFlowTest, RankTitlesAndRankedLevels) {
    const std::vector<std::string> ranks = {"A", "B", "C", "D", "E"};
    struct Row {
        int level;
        const char* title;
        int ranked;
    };
    // With 10 levels to a rank, the title index is level / 10, held at the last entry: 49 gives 4
    // and 80 would give 8, yet both are "E". The ranked level restarts at 10 but not at 50, since
    // the last rank has no successor; it counts on from 40, so 79 gives 39, and 80 is back at 0.
    const Row rows[] = {{0, "A", 0},   {9, "A", 9},   {10, "B", 0}, {49, "E", 9},
                        {50, "E", 10}, {79, "E", 39}, {80, "E", 0}};
    for (const Row& row : rows) {
        EXPECT_EQ(Game::RankTitle(row.level, ranks, 10), row.title) << row.level;
        EXPECT_EQ(Game::RankedLevel(row.level, 5, 10), row.ranked) << row.level;
    }
}

TEST(GameFlowTest, SavedLevelPicksTheArenaAndTheArenaColourIsFixedPerLevel) {
    for (int level : {0, 1, 2}) {
        GameWorld world("arena-" + std::to_string(level));
        world.preferences->SetInt("Level", level);
        // Written before Start, because the saved level is taken up when the scene starts.
        world.preferences->Save();
        world.Start();
        EXPECT_EQ(world.GetGame().ArenaObject()->Name(), level % 2 == 0 ? "Arena/Meadow" : "Arena/Ridge") << level;
        EXPECT_EQ(world.GetGame().GetRankedLevel(), level);
    }
    // The same level gets the same colour in every run: the draws seeded with the level.
    const int expected[] = {0, 2, 0, 3, 1, 0};
    for (int level = 0; level < 6; ++level) {
        EXPECT_EQ(Game::ArenaColourIndex(level, 5), expected[level]) << level;
    }
}

TEST(GameFlowTest, SavedValuesOutOfRangeGiveTheDefaultsWithALine) {
    struct Row {
        const char* key;
        int value;
        const char* line;
    };
    for (const Row& row : {Row{"Level", -10, "saved \"Level\" of -10 is out of range"},
                           Row{"Level", 2147483647, "saved \"Level\" of 2147483647 is out of range"},
                           Row{"TotalKills", -3, "saved \"TotalKills\" of -3 is out of range"}}) {
        GameWorld world(std::string("bad-") + row.key + std::to_string(row.value));
        // The largest int matters because the screen shows the level plus one (0 reads "Level 1"),
        // a sum that would overflow.
        world.preferences->SetInt(row.key, row.value);
        world.preferences->Save();
        // Attached before Start, as the notices are logged while the saved values are read.
        engine::LogCapture log(world.engine->GetLog());
        world.Start();
        Game& game = world.GetGame();
        EXPECT_TRUE(log.Contains(row.line, engine::LogLevel::Notice)) << row.key << " " << row.value;
        EXPECT_EQ(game.Level(), 0);
        EXPECT_EQ(game.TotalKills(), 0);
        EXPECT_EQ(game.GetRank(), "Rookie");
        // The label is filled in by a frame, not by loading, so some time has to pass before it is
        // read.
        world.Run(0.1f);
        EXPECT_EQ(world.GetUI().level->GetText(), "Level 1");
    }
    GameWorld world("bad-name");
    world.preferences->SetString("PlayerName", "");
    world.preferences->Save();
    engine::LogCapture log(world.engine->GetLog());
    world.Start();
    EXPECT_EQ(world.GetGame().PlayerName(), "Player");
    EXPECT_TRUE(log.Contains("saved \"PlayerName\" is empty", engine::LogLevel::Notice));
}

TEST(GameFlowTest, ProgressAndNameSurviveARestart) {
    GameWorld world("persist");
    world.Start();
    world.GetGame().SavePlayerName("Ada");
    StartLevel(world);
    world.GetGame().DebugKillAllEnemies();
    // Destroys the engine with its Game, so the lines after it fetch the game anew instead of
    // keeping a reference. Open leaves the folder alone, unlike the constructor, and thus finds
    // the saved file.
    world.Close();
    world.Open(7);
    world.Start();
    EXPECT_EQ(world.GetGame().Level(), 1);
    EXPECT_EQ(world.GetGame().PlayerName(), "Ada");
}

TEST(GameFlowTest, ColourCyclingWrapsAtBothEnds) {
    GameWorld world("colours");
    world.Start();
    Game& game = world.GetGame();
    const int last = static_cast<int>(game.characterColours.size()) - 1;
    // Looks the player up on each call, because "home" replaces the player object and a stored
    // pointer would be stale.
    auto playerBase = [&game]() {
        return game.GetPlayer()->GetComponent<engine::Renderer>()->Materials()[1]->GetColor();
    };
    // From entry 0 one step back leads to the last entry, and the next step forward returns to 0.
    game.SetPreviousPlayerColour();
    EXPECT_EQ(game.CurrentPlayerColourIndex(), last);
    EXPECT_EQ(playerBase(), game.characterColours[last].baseColour);
    EXPECT_EQ(game.RemainingColours().size(), static_cast<size_t>(last));
    game.SetNextPlayerColour();
    EXPECT_EQ(game.CurrentPlayerColourIndex(), 0);
    EXPECT_EQ(playerBase(), game.characterColours[0].baseColour);
    game.SetNextPlayerColour();
    EXPECT_EQ(game.CurrentPlayerColourIndex(), 1);
    // With entry 1 taken by the player, the remaining colours keep palette order and begin with
    // entry 0.
    EXPECT_EQ(game.RemainingColours()[0].baseColour, game.characterColours[0].baseColour);
    // The choice holds for the next level.
    game.SendEvent("home");
    EXPECT_EQ(playerBase(), game.characterColours[1].baseColour);
}

TEST(GameFlowTest, TheAnalyticsDoorGetsTheLevelBeingPlayed) {
    GameWorld world("analytics");
    world.Start();
    Game& game = world.GetGame();
    Analytics* door = Singleton::Get<Analytics>(*world.engine);
    ASSERT_NE(door, nullptr);
    std::vector<std::string> calls;
    door->onLevelStarted = [&calls](int level) { calls.push_back("started " + std::to_string(level)); };
    door->onLevelCompleted = [&calls](int level) { calls.push_back("completed " + std::to_string(level)); };
    door->onLevelFailed = [&calls](int level, float progression) {
        // std::to_string writes six decimals, so 1.0 becomes "1.000000" and is cut to "1.0".
        calls.push_back("failed " + std::to_string(level) + " " + std::to_string(progression).substr(0, 3));
    };
    StartLevel(world);
    game.DebugKillAllEnemies();
    // The count has already moved to 1, while the recorded call must still say "completed 0".
    EXPECT_EQ(game.Level(), 1);
    game.SendEvent("home");
    world.frontend->RunFrames(1);
    StartLevel(world);
    game.DebugKillPlayer();
    // The level won is the one played, handed over before the count moves on.
    EXPECT_EQ(calls, (std::vector<std::string>{"started 0", "completed 0", "started 1", "failed 1 1.0"}));
}

// Sends a character off into the air far from the island, where it falls.
void Throw(engine::GameObject& character, float x) {
    // High enough to be still in the air after the two frames the tests run, so the character is
    // falling but not yet counted as fallen.
    character.GetTransform().SetPosition(engine::Vector3(x, 30, 200));
    character.GetComponent<engine::Rigidbody>()->SetVelocity(engine::Vector3(0, -3, 0));
}

TEST(GameFlowTest, AVictoryRanksFirstEvenWhenThePlayerFallsToo) {
    GameWorld world("win-falling");
    world.Start();
    Game& game = world.GetGame();
    StartLevel(world);
    Throw(*game.PlayerObject(), 0);
    world.frontend->RunFrames(2);
    ASSERT_TRUE(game.GetPlayer()->IsFalling());
    game.DebugKillAllEnemies();
    EXPECT_EQ(game.CurrentState(), "win");
    // A count of standing characters would not include the falling player, so the win has to set
    // the rank by itself.
    EXPECT_EQ(game.Rank(), 1);
}

TEST(GameFlowTest, ADefeatRanksBehindTheBotsStandingAndAtLeastSecond) {
    struct Row {
        const char* name;
        bool botsFall;
        bool playerFalls;
        int rank;
    };
    // Rank is the number of bots standing plus one, but at least 2: with all five falling 0 + 1 is
    // raised to 2, with five standing it is 6. Whether the player falls or stands makes no
    // difference.
    for (const Row& row : {Row{"every bot falling as well", true, true, 2}, Row{"lost standing", false, false, 6},
                           Row{"lost falling", false, true, 6}}) {
        GameWorld world(std::string("loss-rank-") + (row.botsFall ? "a" : "b") + (row.playerFalls ? "a" : "b"));
        world.Start();
        Game& game = world.GetGame();
        StartLevel(world);
        if (row.botsFall) {
            for (size_t i = 0; i < game.Enemies().size(); ++i) {
                // Ten units apart on the positive side, with the player at -10, so nobody touches
                // anybody in the air.
                Throw(*game.Enemies()[i], 10.0f * (i + 1));
            }
        }
        if (row.playerFalls) {
            Throw(*game.PlayerObject(), -10);
        }
        // Falling is noticed while frames run, so the new positions and speeds alone would not yet
        // change the standing count.
        world.frontend->RunFrames(2);
        game.DebugKillPlayer();
        EXPECT_EQ(game.CurrentState(), "loss") << row.name;
        EXPECT_EQ(game.Rank(), row.rank) << row.name;
    }
}

TEST(GameFlowTest, TheFireworksStopWithTheLevel) {
    GameWorld world("fireworks-stop");
    world.Start();
    Game& game = world.GetGame();
    StartLevel(world);
    game.DebugKillAllEnemies();
    world.frontend->RunFrames(1);
    ASSERT_FALSE(game.Fireworks().empty());
    // Makes sure the launches are under way but unfinished; otherwise the check after "home" would
    // prove nothing.
    ASSERT_LT(game.Fireworks().size(), 6u) << "still spawning";
    // A quick restart: nothing more lands in the front end.
    game.SendEvent("home");
    // Longer than the 7 s in which the win test sees all 6 appear, so a launch left pending would
    // show.
    world.Run(8);
    EXPECT_TRUE(game.Fireworks().empty());
    EXPECT_TRUE(game.gameCamera->fireworksArea->Children().empty());
}

TEST(GameFlowTest, TheCameraFollowsThePlayerLetsGoOnAFallAndComesBackOnLanding) {
    GameWorld world("camera");
    world.Start();
    Game& game = world.GetGame();
    GameCamera& camera = *game.gameCamera;
    // Read before the level starts, since following the player moves the rig away from it.
    const engine::Vector3 home = camera.GetTransform().Position();
    StartLevel(world);
    // The first follow keeps the scene's framing: the rig's offset in Game.json over the player's start.
    EXPECT_EQ(camera.ObjectToFollow(), game.PlayerObject());
    EXPECT_TRUE(engine::Vector3::Distance(camera.offset, engine::Vector3(0, 18, -13)) < 1e-3f)
        << camera.offset.x << "," << camera.offset.y << "," << camera.offset.z;
    world.frontend->RunFrames(1);
    const engine::Vector3 player = game.PlayerObject()->GetTransform().Position();
    EXPECT_TRUE(engine::Vector3::Distance(camera.GetTransform().Position(), player + camera.offset) < 1e-3f);

    // A drop from above the middle of the island: let go while falling, followed again once it stands.
    game.GetPlayer()->GetTransform().SetPosition(engine::Vector3(0.5f, 3, 0.5f));
    // The let-go comes from the fall itself, as characters stand at a height of about 0.5 and this
    // one starts at 3.
    EXPECT_TRUE(world.frontend->RunUntil([&camera]() { return camera.ObjectToFollow() == nullptr; }, 30));
    const engine::Vector3 frozen = camera.GetTransform().Position();
    world.frontend->RunFrames(5);
    // Compared exactly, without a tolerance: the camera must not drift or ease out after letting
    // go.
    EXPECT_EQ(camera.GetTransform().Position(), frozen) << "the camera stays where the fall began";
    EXPECT_TRUE(world.frontend->RunUntil([&]() { return camera.ObjectToFollow() == game.PlayerObject(); }, 300));
    EXPECT_TRUE(game.GetPlayer()->AddForce());

    // A new level puts the rig back where the scene had it.
    game.SendEvent("lose");
    game.SendEvent("home");
    // Checked without running a frame, so the event itself has to restore the position.
    EXPECT_EQ(camera.GetTransform().Position(), home);
}

TEST(GameFlowTest, RemoteUpdatesChangeThePlaysBeforeInterstitials) {
    GameWorld world("remote");
    world.Start();
    Game& game = world.GetGame();
    EXPECT_EQ(game.NumberPlaysBeforeInterstitials(), game.numberPlaysBeforeInterstitials);
    world.remote->SetInt("NumberPlaysBeforeInterstitials", 9);
    // No frame runs after SetInt, so the new value must be visible at once and take precedence
    // over the scene's own setting.
    EXPECT_EQ(game.NumberPlaysBeforeInterstitials(), 9);
}

} // namespace
} // namespace game::test
