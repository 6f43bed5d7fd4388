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

// One bot held still where it stands (no re-aiming), a second one standing still beside it to be chased,
// everyone else far off the island.
Enemy* LoneBot(GameWorld& world) {
    Game& game = world.GetGame();
    StartLevel(world);
    for (size_t i = 1; i < game.Enemies().size(); ++i) {
        Bot(game, i)->SetAddForce(false);
        Bot(game, i)->GetTransform().SetPosition(i == 1 ? engine::Vector3(-0.5f, 0.5f, 6.5f)
                                                        : engine::Vector3(80.0f + 3 * i, 0.5f, 80));
    }
    game.GetPlayer()->SetAddForce(false);
    game.GetPlayer()->GetTransform().SetPosition(engine::Vector3(-80, 0.5f, 80));
    Enemy* bot = Bot(game, 0);
    bot->SetAddForce(false);
    bot->GetTransform().SetPosition(engine::Vector3(0.5f, 0.5f, 4));
    engine::PhysicsWorld::Of(*world.engine).SyncTransforms();
    return bot;
}

TEST(EnemyTest, ABotReleasesItsPressOnlyWhileChasing) {
    GameWorld world("enemy-release");
    world.Start();
    Enemy* bot = LoneBot(world);
    // Walking to a waypoint while holding: each decision presses again, none lets go.
    bot->FindNextTargetWayPoint();
    bot->MouseDown();
    for (int frame = 0; frame < 5 * 60; ++frame) {
        world.frontend->RunFrames(1);
        ASSERT_TRUE(bot->Dragging()) << "released after " << frame << " frames on the way to a waypoint";
    }
    // Chasing: the decisions let go (81 in 100), and press again.
    for (int i = 0; i < 100 && !bot->FollowingPlayer(); ++i) {
        bot->FindNextLocationToFollow();
    }
    ASSERT_TRUE(bot->FollowingPlayer());
    int releases = 0;
    for (int frame = 0; frame < 5 * 60; ++frame) {
        const bool held = bot->Dragging();
        world.frontend->RunFrames(1);
        releases += held && !bot->Dragging() ? 1 : 0;
    }
    EXPECT_GE(releases, 2);
}

TEST(EnemyTest, ANewAimIsDueAfterTheTimeLimitOnArrivalAndWhenTheTargetFalls) {
    GameWorld world("enemy-should");
    world.Start();
    Game& game = world.GetGame();
    Enemy* bot = LoneBot(world);
    // A waypoint far away across open ground: no new aim until the time limit.
    engine::GameObject* far = nullptr;
    for (int i = 0; i < 200 && far == nullptr; ++i) {
        bot->FindNextLocationToFollow();
        engine::GameObject* w = bot->TargetWayPoint();
        if (!bot->FollowingPlayer() && w != nullptr &&
            engine::Vector3::Distance(w->GetTransform().Position(), bot->GetTransform().Position()) > 2 &&
            !bot->WillFallFollowingLocation(w->GetTransform().Position())) {
            far = w;
        }
    }
    ASSERT_NE(far, nullptr);
    EXPECT_FALSE(bot->ShouldFindNextLocationToFollow());
    world.Run(bot->maxTimeFollowingTarget - 0.5f);
    EXPECT_FALSE(bot->ShouldFindNextLocationToFollow()) << "before the time limit";
    world.Run(0.6f);
    EXPECT_TRUE(bot->ShouldFindNextLocationToFollow()) << "the time limit has passed";

    // Within a unit of the waypoint: arrived.
    bot->FindNextLocationToFollow();
    for (int i = 0; i < 200 && (bot->FollowingPlayer() || bot->TargetWayPoint() == nullptr); ++i) {
        bot->FindNextLocationToFollow();
    }
    ASSERT_FALSE(bot->FollowingPlayer());
    bot->GetTransform().SetPosition(bot->TargetWayPoint()->GetTransform().Position() + engine::Vector3(0.9f, 0, 0));
    engine::PhysicsWorld::Of(*world.engine).SyncTransforms();
    EXPECT_TRUE(bot->ShouldFindNextLocationToFollow());

    // Chasing one that starts to fall.
    bot->GetTransform().SetPosition(engine::Vector3(0.5f, 0.5f, 4));
    Enemy* target = Bot(game, 1);
    for (int i = 0; i < 200 && bot->PlayerToFollow() != target; ++i) {
        bot->FindNextLocationToFollow();
    }
    ASSERT_EQ(bot->PlayerToFollow(), target);
    EXPECT_FALSE(bot->ShouldFindNextLocationToFollow());
    target->GetTransform().SetPosition(engine::Vector3(60, 20, 60));
    target->Body()->SetVelocity(engine::Vector3(0, -3, 0));
    engine::PhysicsWorld::Of(*world.engine).SyncTransforms();
    ASSERT_TRUE(target->IsFalling());
    EXPECT_TRUE(bot->ShouldFindNextLocationToFollow());
}

} // namespace
} // namespace game::test
