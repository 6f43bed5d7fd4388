// The shipped arena maps hold no traps: every void a ball can sink into is wide enough to fall through, every
// void inside the island is a hole the bots see, and a ball dropped on any ground cell or driven over any edge
// either stays on the island or falls out, never sticks half-sunk in between.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/services/Resources.h"
#include "game/ArenaMap.h"
#include "game/CharacterController.h"
#include "game/ContentJson.h"
#include "game/ContentMeshes.h"

namespace game {
namespace {

using engine::Quaternion;
using engine::Vector3;

struct Shipped {
    nlohmann::json character;
    std::vector<ArenaMap> arenas;
    // A character's scale at its largest: one step per kill, and one can kill every other in a level.
    float largestScale = 1;
};

const Shipped& ShippedContent() {
    static const Shipped shipped = [] {
        engine::Resources resources(engine::Resources::FindDefaultRoot());
        Shipped s;
        s.character = LoadContentData(resources, "Game/Character");
        const nlohmann::json game = LoadContentData(resources, "Game/Game");
        for (const nlohmann::json& path : game.at("arenas")) {
            s.arenas.push_back(ArenaMap::Parse(LoadContentData(resources, path.get<std::string>())));
        }
        s.largestScale = 1 + game.at("numEnemies").get<int>() * s.character.at("scaleIncreasePerKill").get<float>();
        return s;
    }();
    return shipped;
}

struct Cell {
    int r, c;
};

TEST(ArenaContentTest, EveryVoidIsWideEnoughToFallThrough) {
    ASSERT_GE(ShippedContent().arenas.size(), 2u);
    for (const ArenaMap& map : ShippedContent().arenas) {
        // A character is one cell wide at the start and grows wider with kills: it passes a void only where two
        // by two cells are open. A one-cell slot between ground holds a grown one sunk, and characters never
        // climb.
        for (int r = -1; r <= map.Rows(); ++r) {
            for (int c = -1; c <= map.Columns(); ++c) {
                if (ArenaMap::Ground(map.At(r, c))) {
                    continue;
                }
                bool open = false;
                for (int dr : {-1, 0}) {
                    for (int dc : {-1, 0}) {
                        bool all = true;
                        for (int i : {0, 1}) {
                            for (int j : {0, 1}) {
                                all = all && !ArenaMap::Ground(map.At(r + dr + i, c + dc + j));
                            }
                        }
                        open = open || all;
                    }
                }
                EXPECT_TRUE(open) << map.name << ": the void at row " << r << ", column " << c << " is too narrow";
            }
        }
    }
}

TEST(ArenaContentTest, EveryVoidInsideTheIslandIsAHoleTheBotsSee) {
    for (const ArenaMap& map : ShippedContent().arenas) {
        // Voids reached from outside the map through other voids are the island's edge; the rest are holes.
        const int rows = map.Rows() + 2, columns = map.Columns() + 2;
        std::vector<std::vector<bool>> outside(rows, std::vector<bool>(columns, false));
        std::vector<Cell> open{{-1, -1}};
        outside[0][0] = true;
        while (!open.empty()) {
            const Cell at = open.back();
            open.pop_back();
            for (const Cell& step : {Cell{1, 0}, Cell{-1, 0}, Cell{0, 1}, Cell{0, -1}}) {
                const int r = at.r + step.r, c = at.c + step.c;
                if (r < -1 || r > map.Rows() || c < -1 || c > map.Columns() || outside[r + 1][c + 1]) {
                    continue;
                }
                const char cell = map.At(r, c);
                // Gaps are holes on the edge: the open air beyond them still counts as outside.
                if (ArenaMap::Ground(cell) || cell == 'H') {
                    continue;
                }
                outside[r + 1][c + 1] = true;
                open.push_back({r, c});
            }
        }
        for (int r = 0; r < map.Rows(); ++r) {
            for (int c = 0; c < map.Columns(); ++c) {
                const char cell = map.At(r, c);
                if (!ArenaMap::Ground(cell) && !outside[r + 1][c + 1]) {
                    EXPECT_TRUE(ArenaMap::Void(cell))
                        << map.name << ": the open cell at row " << r << ", column " << c << " has no hole volume";
                }
            }
        }
    }
}

// One arena's ground as the game builds it, with balls made and tuned as the characters are, of one size.
class Playground {
public:
    explicit Playground(const ArenaMap& map, float scale = 1) : _scale(scale) {
        engine::EngineConfig config;
        config.consoleLog = false;
        engine = std::make_unique<engine::Engine>(config);
        engine->GetTime().SetFixedDeltaTime(1.0f / 60);
        engine->Start();
        engine::GameObject& ground = engine->GetScene().CreateObject("Ground");
        engine::MeshCollider& collider = ground.AddComponent<engine::MeshCollider>();
        collider.SetMesh(IslandMesh(map, false));
        collider.SetFriction(Tunable("friction"));
    }
    ~Playground() { engine->Quit(); }

    float Tunable(const char* key) const { return ShippedContent().character.at(key).get<float>(); }
    float Radius() const { return Tunable("radius") * _scale; }

    // A character at rest at that point, driving along `heading` (none: standing).
    CharacterController& Ball(const Vector3& at, const Vector3& heading) {
        engine::GameObject& object = engine->GetScene().CreateObject("Ball");
        object.GetTransform().SetPosition(at);
        if (heading != Vector3::Zero()) {
            object.GetTransform().SetRotation(Quaternion::LookRotation(heading, Vector3::Up()));
        }
        object.GetTransform().SetLocalScale(Vector3(_scale, _scale, _scale));
        engine::Rigidbody& body = object.AddComponent<engine::Rigidbody>();
        body.SetMass(Tunable("mass"));
        body.SetDrag(Tunable("linearDamping"));
        body.SetAngularDrag(Tunable("angularDamping"));
        body.SetConstraints(engine::FreezeRotation);
        engine::SphereCollider& sphere = object.AddComponent<engine::SphereCollider>();
        sphere.SetRadius(Tunable("radius"));
        sphere.SetFriction(Tunable("friction"));
        CharacterController& c = object.AddComponent<CharacterController>();
        c.acceleration = Tunable("acceleration");
        c.SetCharacterName("Ball");
        return c;
    }
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            engine->Frame(1.0 / 60);
        }
    }
    // A ball put there driving along `heading` for a few seconds, then let go, ends on the island at its
    // resting height or well below it: never stuck in between.
    ::testing::AssertionResult Drive(const Vector3& at, const Vector3& heading) {
        CharacterController& ball = Ball(at, heading);
        Run(0.05f);
        ball.SetAddForce(true);
        Run(4.0f);
        // Then let go, as a player or a bot steering elsewhere would: it must not stay wedged in.
        ball.SetAddForce(false);
        Run(2.0f);
        const float y = ball.GetTransform().Position().y;
        engine->GetScene().DestroyImmediate(&ball.GetGameObject());
        if (y < -1.5f || y > Radius() - 0.03f) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "a ball is stuck at height " << y;
    }

    std::unique_ptr<engine::Engine> engine;

private:
    float _scale;
};

// Every shipped arena with a character of the start size and one at its largest.
std::vector<std::pair<const ArenaMap*, float>> MapsAndSizes() {
    std::vector<std::pair<const ArenaMap*, float>> all;
    for (const ArenaMap& map : ShippedContent().arenas) {
        all.emplace_back(&map, 1.0f);
        all.emplace_back(&map, ShippedContent().largestScale);
    }
    return all;
}

TEST(ArenaContentTest, ABallDroppedOnAnyGroundCellRestsOnTheIsland) {
    for (const ArenaMap& map : ShippedContent().arenas) {
        // Every other cell at once (diagonal neighbours do not touch), in two rounds.
        for (int round : {0, 1}) {
            Playground playground(map);
            std::vector<std::pair<Cell, CharacterController*>> balls;
            for (int r = 0; r < map.Rows(); ++r) {
                for (int c = 0; c < map.Columns(); ++c) {
                    if (ArenaMap::Ground(map.At(r, c)) && (r + c) % 2 == round) {
                        const Vector3 at = map.CellCentre(r, c) + Vector3(0, playground.Radius() + 0.3f, 0);
                        balls.push_back({Cell{r, c}, &playground.Ball(at, Vector3::Zero())});
                    }
                }
            }
            playground.Run(1.5f);
            for (const auto& [cell, ball] : balls) {
                EXPECT_NEAR(ball->GetTransform().Position().y, playground.Radius(), 0.03f)
                    << map.name << " row " << cell.r << ", column " << cell.c;
            }
        }
    }
}

TEST(ArenaContentTest, ABallDrivenOverOrAlongAnyEdgeNeverSticks) {
    struct Side {
        int dr, dc;
        Vector3 outward;
    };
    const Side sides[] = {
        {-1, 0, Vector3::Forward()}, {1, 0, Vector3::Back()}, {0, -1, Vector3::Left()}, {0, 1, Vector3::Right()}};
    // At the start size: a grown character pressed along a concave rim can hang on it (see the hanging note
    // in game/README.md), which no map can help.
    for (const ArenaMap& shipped : ShippedContent().arenas) {
        const ArenaMap* map = &shipped;
        const float scale = 1;
        Playground playground(*map, scale);
        int runs = 0;
        for (int r = 0; r < map->Rows(); ++r) {
            for (int c = 0; c < map->Columns(); ++c) {
                if (!ArenaMap::Ground(map->At(r, c))) {
                    continue;
                }
                for (const Side& side : sides) {
                    if (ArenaMap::Ground(map->At(r + side.dr, c + side.dc))) {
                        continue;
                    }
                    const Vector3 centre = map->CellCentre(r, c) + Vector3(0, playground.Radius(), 0);
                    const Vector3 along = Vector3::Cross(Vector3::Up(), side.outward);
                    const Vector3 edge = centre + side.outward * (map->cellSize * 0.5f + 0.1f);
                    // Straight over the edge, and along it on the rim both ways.
                    const std::pair<Vector3, Vector3> starts[] = {
                        {centre, side.outward}, {edge, along}, {edge, -along}};
                    for (const auto& [at, heading] : starts) {
                        EXPECT_TRUE(playground.Drive(at, heading))
                            << map->name << " at scale " << scale << " row " << r << ", column " << c << ", heading "
                            << heading.x << "," << heading.z;
                        ++runs;
                    }
                }
            }
        }
        EXPECT_GT(runs, 0) << map->name << " at scale " << scale;
    }
}

TEST(ArenaContentTest, ABallThatSlipsIntoAnyVoidBesideTheGroundFallsOut) {
    for (const auto& [map, scale] : MapsAndSizes()) {
        Playground playground(*map, scale);
        for (int r = -1; r <= map->Rows(); ++r) {
            for (int c = -1; c <= map->Columns(); ++c) {
                bool besideGround = false;
                for (int dr : {-1, 0, 1}) {
                    for (int dc : {-1, 0, 1}) {
                        besideGround = besideGround || ArenaMap::Ground(map->At(r + dr, c + dc));
                    }
                }
                if (ArenaMap::Ground(map->At(r, c)) || !besideGround) {
                    continue;
                }
                // Level with the ground, driving whichever way it happened to face.
                const Vector3 at = map->CellCentre(r, c) + Vector3(0, playground.Radius(), 0);
                for (const Vector3& heading :
                     {Vector3::Forward(), Vector3::Back(), Vector3::Left(), Vector3::Right()}) {
                    EXPECT_TRUE(playground.Drive(at, heading))
                        << map->name << " at scale " << scale << " row " << r << ", column " << c << ", heading "
                        << heading.x << "," << heading.z;
                }
            }
        }
    }
}

// Flat ground a little longer than the widest shipped arena.
ArenaMap FlatGround() {
    int width = 0;
    for (const ArenaMap& map : ShippedContent().arenas) {
        width = std::max(width, map.Columns());
    }
    nlohmann::json data = {{"name", "Flat"}, {"map", nlohmann::json::array()}};
    for (int r = 0; r < 5; ++r) {
        data["map"].push_back(std::string(width + 12, '#'));
    }
    return ArenaMap::Parse(data);
}

TEST(ArenaContentTest, TheDriveCrossesTheIslandInFiveToEightSecondsAndAFullDashOutrunsIt) {
    const ArenaMap ground = FlatGround();
    float across = 0;
    for (const ArenaMap& map : ShippedContent().arenas) {
        across = std::max(across, map.Columns() * map.cellSize);
    }
    // From a standstill at one end, the drive alone.
    Playground playground(ground);
    const Vector3 start = ground.CellCentre(2, 0) + Vector3(0, playground.Radius(), 0);
    CharacterController& driver = playground.Ball(start, Vector3::Right());
    playground.Run(0.05f);
    driver.SetAddForce(true);
    int frames = 0;
    while (driver.GetTransform().Position().x - start.x < across && frames < 60 * 20) {
        playground.Run(1.0f / 60);
        ++frames;
    }
    const float seconds = frames / 60.0f;
    EXPECT_GE(seconds, 5.0f) << "across " << across << " units";
    EXPECT_LE(seconds, 8.0f) << "across " << across << " units";
    const float driveSpeed = driver.Body()->Velocity().Magnitude();

    // A full dash at driving speed: clearly faster, for a good part of its length.
    driver.maxChargeImpulse = playground.Tunable("maxChargeImpulse");
    const float dash = driver.DashSpeed(1);
    EXPECT_GT(dash, driveSpeed) << "the dash adds more than the whole driving speed";
    const float before = driver.GetTransform().Position().x;
    driver.Body()->SetVelocity(driver.Body()->Velocity() + Vector3(dash, 0, 0));
    playground.Run(playground.Tunable("maxChargeAnimationDuration"));
    const float dashed = driver.GetTransform().Position().x - before;
    EXPECT_GT(dashed, 2 * driveSpeed * playground.Tunable("maxChargeAnimationDuration"))
        << "a full dash goes more than twice as far as the drive in the same time";
}

} // namespace
} // namespace game
