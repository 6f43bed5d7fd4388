#include "GameFixture.h"

#include "engine/ui/Button.h"
#include "game/Arena.h"
#include "game/CharacterController.h"
#include "game/Enemy.h"
#include "game/Player.h"

namespace game::test {
namespace {

TEST(GameFlowTest, FrontEndBuildsTheFirstLevel) {
    GameWorld world("frontend");
    world.Start();
    Game &game = world.GetGame();
    EXPECT_EQ(game.CurrentState(), "frontend");
    ASSERT_NE(game.GetPlayer(), nullptr);
    ASSERT_NE(game.GetArena(), nullptr);
    EXPECT_EQ(game.GetPlayer()->CharacterName(), "Player");
    EXPECT_EQ(game.RemainingColours().size(), game.characterColours.size() - 1);
}

} // namespace
} // namespace game::test
