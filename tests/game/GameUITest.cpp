/*
 * Drives the game's screens and touch control the way a player would, by clicking buttons, typing
 * and moving a pointer, then reads back texts, active flags, sprites and player state. Each world
 * is built under its own name and started before its UI or game is used. Input and events are
 * followed by RunFrames or Run where the result shows up on a later frame, so the number of frames
 * between two steps is part of what is tested. Tests that need live play click the play button and
 * then run past timeToStart.
 */
#include "GameFixture.h"

#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/Player.h"
#include "game/PlayerUI.h"

namespace game::test {
namespace {

// Looks the slots up afresh on each call, so a loop polling LoadedSlots sees the roster as it
// stands in that frame.
std::vector<PlayerUI*> Slots(GameUI& ui) { return ui.players->GetComponentsInChildren<PlayerUI>(true); }

int LoadedSlots(GameUI& ui) {
    int n = 0;
    for (PlayerUI* slot : Slots(ui)) {
        n += slot->Loaded();
    }
    return n;
}

TEST(GameUITest, FrontEndTextsAndScreens) {
    GameWorld world("ui-frontend");
    world.Start();
    GameUI& ui = world.GetUI();
    world.frontend->RunFrames(1);
    EXPECT_TRUE(ui.frontEnd->ActiveSelf());
    EXPECT_FALSE(ui.game->ActiveSelf());
    EXPECT_FALSE(ui.levelEnd->ActiveSelf());
    EXPECT_EQ(ui.rank->GetText(), "Rookie");
    EXPECT_EQ(ui.level->GetText(), "Level 1");
    EXPECT_EQ(ui.totalKills->GetText(), "Total kills: 0");
    EXPECT_EQ(ui.kills->GetText(), "Kills: 0");
    EXPECT_EQ(ui.playerName->GetText(), "Player");
    EXPECT_FALSE(ui.continueButton->GetGameObject().ActiveSelf());
    EXPECT_FALSE(ui.iPhoneXSpacers[0]->ActiveSelf());
    EXPECT_FALSE(ui.bannerSpacers[0]->ActiveSelf());

    // The name field saves what the player typed when the edit ends.
    ui.playerName->Focus();
    // Typing adds to the text already in the field, so "Zoe" after "Player" gives "PlayerZoe".
    ui.playerName->TypeText("Zoe");
    ui.playerName->EndEdit();
    EXPECT_EQ(world.GetGame().PlayerName(), "PlayerZoe");
    EXPECT_EQ(world.preferences->GetString("PlayerName"), "PlayerZoe");

    // The arrows change the colour.
    ui.rightArrow->Click();
    EXPECT_EQ(world.GetGame().CurrentPlayerColourIndex(), 1);
    ui.leftArrow->Click();
    // The second left click tests the wrap: index 1 goes to 0, then to the last colour, which
    // would be 3 if there were four colours.
    ui.leftArrow->Click();
    EXPECT_EQ(world.GetGame().CurrentPlayerColourIndex(),
              static_cast<int>(world.GetGame().characterColours.size()) - 1);
}

TEST(GameUITest, TheRosterFillsSlotBySlotAndSaysReady) {
    GameWorld world("ui-roster");
    world.Start();
    GameUI& ui = world.GetUI();
    Game& game = world.GetGame();
    ui.playButton->Click();
    world.frontend->RunFrames(1);
    EXPECT_TRUE(ui.game->ActiveSelf());
    EXPECT_FALSE(ui.frontEnd->ActiveSelf());
    EXPECT_TRUE(ui.tutorial->ActiveSelf());
    EXPECT_TRUE(ui.waitingForPlayers->ActiveSelf());
    ASSERT_EQ(Slots(ui).size(), 6u) << "5 bots and the player";
    EXPECT_GE(LoadedSlots(ui), 2) << "the player's slot and the first bot at once";
    bool tipShownAtFourth = false;
    // Stops at six loaded slots or once the engine clock reaches 10 seconds, so a roster that
    // stalls fails the checks below instead of hanging the test.
    while (LoadedSlots(ui) < 6 && world.engine->GetTime().RealtimeSinceStartup() < 10) {
        if (LoadedSlots(ui) >= 4 && LoadedSlots(ui) < 6) {
            // The flag stays set once the tip has been seen, so it is enough for the tip to be
            // active in one of the frames where four or five slots are loaded.
            tipShownAtFourth = tipShownAtFourth || ui.tipContainer->ActiveSelf();
            EXPECT_EQ(ui.waitingForPlayersText->GetText(), "Waiting for players");
        }
        world.frontend->RunFrames(1);
    }
    EXPECT_TRUE(tipShownAtFourth) << "on the first play the tip fades in with the fourth slot";
    EXPECT_FALSE(ui.tutorial->ActiveSelf());
    // No frame runs between the loop's end and this check, so the text must already change in the
    // frame that loads the sixth slot.
    EXPECT_EQ(ui.waitingForPlayersText->GetText(), "Ready");
    EXPECT_EQ(game.Enemies().size(), 5u);

    // Play begins: the panel fades away on the first play.
    world.Run(game.timeToStart);
    // Extra time for the fade, which need not be over at the moment play starts.
    world.Run(0.6f);
    EXPECT_FALSE(ui.waitingForPlayers->ActiveSelf());
    EXPECT_FALSE(ui.tipContainer->ActiveSelf());
    EXPECT_FALSE(ui.winDebug->ActiveSelf()) << "debug controls are off in this scene";
}

TEST(GameUITest, LevelEndScreensTipsAndRestartOnlyOnce) {
    GameWorld world("ui-end");
    world.Start();
    GameUI& ui = world.GetUI();
    Game& game = world.GetGame();
    // The variable loss just labels failures; the expected tip comes from the game's own loss
    // count.
    for (int loss = 1; loss <= 2; ++loss) {
        ui.playButton->Click();
        // The extra 0.2 seconds puts the kill after the start of play rather than on its boundary.
        world.Run(game.timeToStart + 0.2f);
        game.DebugKillPlayer();
        world.frontend->RunFrames(1);
        EXPECT_TRUE(ui.levelEnd->ActiveSelf());
        EXPECT_TRUE(ui.killedBy->ActiveSelf());
        EXPECT_EQ(ui.killedBy->GetComponentInChildren<engine::Text>(true)->GetText(), "Killed by Player");
        EXPECT_EQ(ui.endRank->GetText(), "Rank: " + std::to_string(game.Rank()));
        EXPECT_TRUE(ui.defeatText->ActiveSelf());
        EXPECT_FALSE(ui.victoryText->ActiveSelf());
        EXPECT_EQ(ui.banner->GetSprite(), ui.defeatBanner);
        EXPECT_FALSE(ui.continueText->GetGameObject().ActiveSelf());
        // One tip, chosen by the number of losses.
        ASSERT_EQ(ui.tips.size(), 3u);
        for (size_t i = 0; i < ui.tips.size(); ++i) {
            // One loss selects tip 1, two losses tip 2, and three wrap round to tip 0; the other
            // two tips must be hidden.
            EXPECT_EQ(ui.tips[i]->ActiveSelf(), i == static_cast<size_t>(game.GetNumberOfLosses()) % 3) << loss;
        }
        // Restart twice: "home" once.
        ui.restartButton->Click();
        EXPECT_EQ(game.CurrentState(), "frontend");
        // Sent directly and with no frame in between, so the second click arrives while the first
        // one is still remembered.
        game.SendEvent("play");
        ui.restartButton->Click();
        EXPECT_EQ(game.CurrentState(), "game") << "the second press waits for the next level end";
        world.frontend->RunFrames(1);
        // One frame back in play clears the remembered click, which lets the button work at the
        // next level end.
        EXPECT_FALSE(ui.RestartButtonAlreadyClicked());
        // Ends the level by event, without a kill, to reach a second level end in the same round.
        game.SendEvent("lose");
        world.frontend->RunFrames(1);
        if (game.GetNumberOfLosses() == 2) {
            EXPECT_TRUE(ui.tips[2]->ActiveSelf()) << "after the second loss, tip 2";
            EXPECT_FALSE(ui.tips[0]->ActiveSelf());
        }
        game.SendEvent("home");
        // The front end shows (and its play button works) from the next frame.
        world.frontend->RunFrames(1);
    }
    // A win shows the victory banner and no tips.
    ui.playButton->Click();
    world.Run(game.timeToStart + 0.2f);
    game.DebugKillAllEnemies();
    world.frontend->RunFrames(1);
    EXPECT_TRUE(ui.victoryText->ActiveSelf());
    EXPECT_FALSE(ui.defeatText->ActiveSelf());
    EXPECT_FALSE(ui.tipsContainer->ActiveSelf());
    EXPECT_FALSE(ui.killedBy->ActiveSelf());
    EXPECT_EQ(ui.banner->GetSprite(), ui.victoryBanner);
    // Enemies removed by the debug call are not credited to the player, so the count stays at zero
    // after this win.
    EXPECT_EQ(ui.endKills->GetText(), "Kills: 0");
}

TEST(GameUITest, ThePlayersTouchSteersChargesAndDashes) {
    GameWorld world("ui-touch");
    world.Start();
    Game& game = world.GetGame();
    world.GetUI().playButton->Click();
    world.Run(game.timeToStart + 0.2f);
    Player* player = game.GetPlayer();
    ASSERT_TRUE(player->AddForce());
    const engine::Vector2 centre(540, 960);
    // A touch that does not move: the look rotation of a zero vector, no turn.
    world.frontend->PointerDown(centre);
    world.frontend->RunFrames(2);
    EXPECT_TRUE(player->Dragging());
    EXPECT_EQ(player->InitialJoystickPosition(), engine::Vector3(540, 960, 0));
    // Dragging right turns the character to world +x.
    world.frontend->PointerMove(centre + engine::Vector2(200, 0));
    world.frontend->RunFrames(3);
    // Forward has length 1, so an x near 1 means almost nothing is left on the other axes.
    EXPECT_NEAR(player->GetTransform().Forward().x, 1, 0.01f);
    world.Run(0.5f);
    EXPECT_GT(player->GetCharge(), 0.3f);
    EXPECT_TRUE(player->uiObject->ActiveSelf()) << "the gauge shows while charging";
    world.frontend->PointerUp(centre + engine::Vector2(200, 0));
    world.frontend->RunFrames(1);
    // IsCharging() is true after the release, when the charge is already back to 0: it marks the
    // dash, not the holding. The gauge is checked one frame later.
    EXPECT_TRUE(player->IsCharging());
    EXPECT_FLOAT_EQ(player->GetCharge(), 0);
    world.frontend->RunFrames(1);
    EXPECT_FALSE(player->uiObject->ActiveSelf());
}

// Both edges of the pointer count, in order, however few frames the press spans and whatever the frame rate.
TEST(GameUITest, EdgesWithinOneFrameReachThePlayerInOrder) {
    struct Case {
        const char* name;
        float frameDelta;
        float holdFirst; // seconds held before the frame with both edges; 0: none
        bool dashes;     // the frame's release dashes (a press after it ends the dash at once, not its push)
        // Whether the pointer is still down after the frame; it selects the checks on dragging and
        // on the later charge.
        bool pressedAfter;
    } cases[] = {
        {"a click within one frame at 60 Hz", 1.0f / 60, 0, false, false},
        {"a click within one frame at 10 Hz", 0.1f, 0, false, false},
        {"a hold released and pressed again within one frame", 1.0f / 60, 0.5f, true, true},
    };
    for (const Case& c : cases) {
        // A new world for each case, so no charge, speed or frame delta carries over from the one
        // before.
        GameWorld world("ui-edges");
        world.Start();
        Game& game = world.GetGame();
        world.GetUI().playButton->Click();
        world.Run(game.timeToStart + 0.2f);
        // Set after play has begun, so the start-up runs with the same frame delta in each case.
        world.frontend->SetFrameDelta(c.frameDelta);
        Player* player = game.GetPlayer();
        ASSERT_TRUE(player->AddForce()) << c.name;
        const engine::Vector2 centre(540, 960);
        if (c.holdFirst > 0) {
            world.frontend->PointerDown(centre);
            world.Run(c.holdFirst);
            ASSERT_GT(player->GetCharge(), 0.3f) << c.name;
            // No frame runs between these two calls, so both edges fall into one. Handled in the
            // wrong order, the release would cancel the new press and Dragging() would end up
            // false.
            world.frontend->PointerUp(centre);
            world.frontend->PointerDown(centre + engine::Vector2(0, 50));
        } else {
            world.frontend->PointerDown(centre);
            world.frontend->PointerUp(centre);
        }
        engine::Rigidbody* body = player->GetComponent<engine::Rigidbody>();
        // Read before the frames run, so the comparison below measures what the push adds.
        const float speedBefore = body->Velocity().Magnitude();
        world.frontend->RunFrames(2); // the push lands on the next physics step
        // Compares two booleans, so it checks both ways: a dash must add more than 3 to the speed,
        // and a plain click must not.
        EXPECT_EQ(body->Velocity().Magnitude() > speedBefore + 3, c.dashes)
            << c.name << ": " << speedBefore << " -> " << body->Velocity().Magnitude();
        EXPECT_FALSE(player->IsCharging()) << c.name;
        EXPECT_EQ(player->Dragging(), c.pressedAfter) << c.name;
        if (c.pressedAfter) {
            // The new press was 50 above the centre, 960 + 50 = 1010, so the old start point of
            // 960 would be caught here.
            EXPECT_EQ(player->InitialJoystickPosition(), engine::Vector3(540, 1010, 0)) << c.name << ": the new press";
        }
        // A full second gives a wrongly kept press time to build up a visible charge, and the real
        // one time to pass 0.5.
        world.Run(1.0f);
        if (!c.pressedAfter) {
            EXPECT_FLOAT_EQ(player->GetCharge(), 0) << c.name << ": nothing left charging";
            EXPECT_FALSE(player->uiObject->ActiveSelf()) << c.name << ": no gauge";
        } else {
            EXPECT_GT(player->GetCharge(), 0.5f) << c.name << ": the new press charges";
        }
    }
}

} // namespace
} // namespace game::test
