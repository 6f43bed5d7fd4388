#include "GameFixture.h"

#include "engine/core/Random.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/Arena.h"
#include "game/Enemy.h"
#include "game/Player.h"

namespace game::test {
namespace {

void StartLevel(GameWorld& world) {
    world.GetUI().playButton->Click();
    world.Run(world.GetGame().timeToStart + 0.1f);
}

Enemy* Bot(Game& game, size_t i) { return game.Enemies()[i]->GetComponent<Enemy>(); }

TEST(EnemyTest, BotsLeaveThePlayerAloneWhileTwoOthersStand) {
    GameWorld world("enemy-player");
    world.Start();
    Game& game = world.GetGame();
    StartLevel(world);
    while (game.Enemies().size() > 2) {
        game.OnEnemyKilled(game.Enemies().back().Get());
    }
    // The player and one other bot stand: never the player.
    Enemy* bot = Bot(game, 0);
    for (int i = 0; i < 200; ++i) {
        bot->FindNextLocationToFollow();
        EXPECT_FALSE(bot->FollowingPlayer() && bot->PlayerToFollow() == game.GetPlayer());
    }
    // Only the player is left to chase: it may be chased.
    game.OnEnemyKilled(game.Enemies().back().Get());
    bool chased = false;
    for (int i = 0; i < 200 && !chased; ++i) {
        bot->FindNextLocationToFollow();
        chased = bot->FollowingPlayer() && bot->PlayerToFollow() == game.GetPlayer();
    }
    EXPECT_TRUE(chased);
}

TEST(EnemyTest, ADrawAbove80SendsTheBotToAWaypoint) {
    GameWorld world("enemy-draw");
    world.Start();
    Game& game = world.GetGame();
    StartLevel(world);
    Enemy* bot = Bot(game, 0);
    int waypoints = 0;
    for (int i = 0; i < 300; ++i) {
        // The next draw of the engine's generator is the one the choice starts with.
        engine::Random peek = world.engine->GetRandom();
        const int r = peek.Range(0, 100);
        bot->FindNextLocationToFollow();
        if (r > 80) {
            EXPECT_FALSE(bot->FollowingPlayer()) << "draw " << r;
            EXPECT_NE(bot->TargetWayPoint(), nullptr);
            ++waypoints;
        } else {
            EXPECT_TRUE(bot->FollowingPlayer()) << "draw " << r;
        }
    }
    EXPECT_GT(waypoints, 20);
}

TEST(EnemyTest, TheCurrentWaypointIsNeverChosenAgainDirectly) {
    GameWorld world("enemy-waypoint");
    world.Start();
    Game& game = world.GetGame();
    StartLevel(world);
    Enemy* bot = Bot(game, 0);
    bot->FindNextTargetWayPoint();
    for (int i = 0; i < 200; ++i) {
        engine::GameObject* before = bot->TargetWayPoint();
        ASSERT_NE(before, nullptr);
        bot->FindNextTargetWayPoint();
        EXPECT_NE(bot->TargetWayPoint(), before);
        EXPECT_FALSE(bot->FollowingPlayer());
    }
}

TEST(EnemyTest, ABumpWithACharacterPicksANewAim) {
    GameWorld world("enemy-bump");
    world.Start();
    Game& game = world.GetGame();
    StartLevel(world);
    Enemy* a = Bot(game, 0);
    Enemy* b = Bot(game, 1);
    // Put the two face to face in the open and let Bullet bring them together.
    a->GetTransform().SetPosition(engine::Vector3(-1.5f, 0.5f, 4));
    b->GetTransform().SetPosition(engine::Vector3(1.5f, 0.5f, 4));
    a->Body()->SetVelocity(engine::Vector3(6, 0, 0));
    b->Body()->SetVelocity(engine::Vector3(-6, 0, 0));
    const double before = a->FollowTimestamp();
    world.frontend->RunUntil([a, b]() { return a->LastCollided() == b; }, 120);
    ASSERT_EQ(a->LastCollided(), b);
    EXPECT_GT(a->FollowTimestamp(), before);
}

TEST(EnemyTest, HolesAheadAreSeenByTheRay) {
    GameWorld world("enemy-hole");
    world.Start();
    Game& game = world.GetGame();
    StartLevel(world);
    Enemy* bot = Bot(game, 0);
    // Everyone else out of the way, far off the island.
    for (size_t i = 1; i < game.Enemies().size(); ++i) {
        Bot(game, i)->GetTransform().SetPosition(engine::Vector3(80.0f + 3 * i, 0.5f, 80));
    }
    game.GetPlayer()->GetTransform().SetPosition(engine::Vector3(-80, 0.5f, 80));
    // Meadow: a row of holes south of the centre (z from -0.5 to -1.5), open ground to the north.
    bot->GetTransform().SetPosition(engine::Vector3(1.5f, 0.5f, 2.5f));
    engine::PhysicsWorld::Of(*world.engine).SyncTransforms();
    EXPECT_TRUE(bot->WillFallFollowingLocation(engine::Vector3(1.5f, 0.5f, -4.5f)));
    EXPECT_FALSE(bot->WillFallFollowingLocation(engine::Vector3(1.5f, 0.5f, 6.5f)));
    bot->GetTransform().SetPosition(engine::Vector3(1.5f, 0.5f, 0));
    engine::PhysicsWorld::Of(*world.engine).SyncTransforms();
    EXPECT_FALSE(bot->WillFallFollowingLocation(engine::Vector3(-40, 0.5f, 0))) << "open air is no hole";
}

} // namespace
} // namespace game::test
