// Simulated seconds per wall-clock second of a level with 5 bots, played headless with the autopilot,
// beside raw Bullet stepping the same bodies (the island mesh, its hole volumes, six balls, the fall-out volume)
// in the same run.
//
// Where the level's own time goes (perf with dwarf call graphs, shares of the level's time): the game's own Bullet
// step is 71% and costs 0.89 of the reference's (its balls rest and stop more), so the whole gap is the scripts
// around it, about 0.3 of the raw step. Ray casts are the largest share, 8%: the bots' hole check ahead (one
// unlimited ray per bot per physics step, as the rules ask) 5.4, a falling character's ground check 1.2, the
// autopilot's look ahead 1.3; most of it is Bullet's broadphase walk. Then the bots' physics-step code around
// its ray (aim, turn, drive, label) 5, contact delivery and its handlers 3.8 (1.5 of it the saved progress at
// a level's end, an SQLite commit), the autopilot's other work 1.2, pushing moved transforms into the world 2
// (a bot's turn is pushed before the next bot's ray) and the frame ticks 3.8.
// Cut: a falling character's ground check is answered once per physics step at one place, and its five rays
// are one question whose objects within reach come from one broadphase box query (none but itself: no ray at
// all); a ray runs the exact test and transform only of the hole volumes whose bounding sphere it passes; the
// island's collision mesh, tree and edge data are kept across levels; the component lookups made every frame
// (each bot's and the player's controller, the arena, a ball's collider, what the autopilot's rays meet) are
// kept while they cannot change; the pairs in touch are a sorted list kept between steps, not a map built at
// every step; a bot's step works out its position and rotation once; the game screen's numbers are written
// when they change. Transforms are pushed only when written since the last sync; skipping that look over the
// bodies when nothing at all was written gained nothing measurable, as the bots turn between their rays.
#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/frontend/HeadlessFrontend.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/services/AdvertisementService.h"
#include "engine/services/PreferencesStore.h"
#include "engine/services/RemoteSettings.h"
#include "engine/services/Resources.h"
#include "engine/ui/Button.h"
#include "game/Autopilot.h"
#include "game/Game.h"
#include "game/GameContent.h"
#include "game/GameServices.h"
#include "game/GameUI.h"

namespace {

using Clock = std::chrono::steady_clock;

bool AdjustContact(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int partA, int indexA,
                   const btCollisionObjectWrapper* b, int partB, int indexB) {
    btAdjustInternalEdgeContacts(cp, b, a, partB, indexB);
    return true;
}

// The game, played level after level.
class GameRun {
public:
    GameRun() : _autopilot(11) {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "veyra-game-bench";
        std::filesystem::create_directories(dir);
        std::filesystem::remove(dir / "preferences.sqlite");
        std::string assets = engine::Resources::FindDefaultRoot();
        if (!std::filesystem::is_directory(assets)) {
            assets = VEYRA_SOURCE_ASSETS;
        }
        _resources = std::make_unique<engine::Resources>(assets);
        _preferences = std::make_unique<engine::PreferencesStore>((dir / "preferences.sqlite").string());
        engine::EngineConfig config;
        config.consoleLog = false;
        config.randomSeed = 3;
        _engine = std::make_unique<engine::Engine>(config);
        game::GameServices& services = game::GameServices::Of(*_engine);
        services.resources = _resources.get();
        services.preferences = _preferences.get();
        services.remoteSettings = &_remote;
        services.advertisements = &_ads;
        std::string error;
        if (!game::GameContent::Register(*_engine, *_resources, {}, &error)) {
            throw std::runtime_error(error);
        }
        _frontend = std::make_unique<engine::HeadlessFrontend>(*_engine, 1.0f / 60);
        _frontend->SetClickUiButtons(false);
        _frontend->SetAutopilot([this](engine::Engine& e, int) { _autopilot.Step(e); });
        _frontend->Start(game::GameContent::SCENE);
        _frontend->RunFrames(1);
    }
    ~GameRun() { _engine->Quit(); }

    // Plays on for the simulated seconds, starting new levels as the old ones end.
    void Play(double seconds) {
        const int frames = static_cast<int>(seconds * 60);
        for (int i = 0; i < frames; ++i) {
            game::Game* g = game::Singleton::Get<game::Game>(*_engine);
            game::GameUI* ui = game::Singleton::Get<game::GameUI>(*_engine);
            const std::string& state = g->CurrentState();
            if (state == "frontend" && ui->frontEnd->ActiveSelf()) {
                ui->playButton->Click();
            } else if ((state == "win" || state == "loss") && ui->levelEnd->ActiveSelf()) {
                ui->restartButton->Click();
            }
            _frontend->RunFrames(1);
        }
    }
    float FixedStep() const { return _engine->GetTime().FixedDeltaTime(); }
    std::shared_ptr<const engine::Mesh> IslandMesh() const {
        game::Game* g = game::Singleton::Get<game::Game>(*_engine);
        return g->ArenaObject()->GetComponent<engine::MeshCollider>()->GetMesh();
    }
    // The arena's hole volumes: centre and size of each.
    std::vector<std::pair<engine::Vector3, engine::Vector3>> Holes() const {
        std::vector<std::pair<engine::Vector3, engine::Vector3>> holes;
        game::Game* g = game::Singleton::Get<game::Game>(*_engine);
        for (engine::BoxCollider* box : g->ArenaObject()->GetComponentsInChildren<engine::BoxCollider>(true)) {
            if (box->IsTrigger() && box->CompareTag("Hole")) {
                holes.emplace_back(box->GetTransform().Position() + box->Center(), box->Size());
            }
        }
        return holes;
    }

private:
    std::unique_ptr<engine::Resources> _resources;
    std::unique_ptr<engine::PreferencesStore> _preferences;
    engine::RemoteSettings _remote;
    engine::AdvertisementService _ads;
    std::unique_ptr<engine::Engine> _engine;
    std::unique_ptr<engine::HeadlessFrontend> _frontend;
    game::Autopilot _autopilot;
};

// Raw Bullet: the same island as a static triangle mesh, six balls of the characters' size, the volume below.
class RawBullet {
public:
    RawBullet(const engine::Mesh& island, const std::vector<std::pair<engine::Vector3, engine::Vector3>>& holes) {
        _world = std::make_unique<btDiscreteDynamicsWorld>(&_dispatcher, &_broadphase, &_solver, &_configuration);
        _world->setGravity(btVector3(0, -9.81f, 0));
        for (const engine::Vector3& v : island.vertices) {
            _vertices.push_back(btVector3(v.x, v.y, v.z));
        }
        _indices.assign(island.indices.begin(), island.indices.end());
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(_indices.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(_indices.data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = static_cast<int>(_vertices.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(_vertices.data());
        part.m_vertexStride = sizeof(btVector3);
        _array.addIndexedMesh(part, PHY_INTEGER);
        _shapes.push_back(std::make_unique<btBvhTriangleMeshShape>(&_array, true));
        btCollisionObject* ground = Add(_shapes.back().get(), 0, btVector3(0, 0, 0));
        // The same body settings as the game's world: smoothed island contacts, positional penetration
        // recovery, swept balls against tunnelling.
        btGenerateInternalEdgeInfo(static_cast<btBvhTriangleMeshShape*>(_shapes.back().get()), &_edges);
        ground->setCollisionFlags(ground->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        gContactAddedCallback = AdjustContact;
        _world->getSolverInfo().m_splitImpulse = true;
        _world->getSolverInfo().m_splitImpulsePenetrationThreshold = 0;
        _shapes.push_back(std::make_unique<btBoxShape>(btVector3(200, 1, 200)));
        btCollisionObject* volume = Add(_shapes.back().get(), 0, btVector3(0, -8, 0));
        volume->setCollisionFlags(volume->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        for (const auto& [at, size] : holes) {
            _shapes.push_back(std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f));
            btCollisionObject* hole = Add(_shapes.back().get(), 0, btVector3(at.x, at.y, at.z));
            hole->setCollisionFlags(hole->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        }
        _shapes.push_back(std::make_unique<btSphereShape>(0.5f));
        for (int i = 0; i < 6; ++i) {
            _balls.push_back(Add(_shapes.back().get(), 1, btVector3(-5.0f + 2 * i, 0.5f, 2.0f * (i % 3) - 2)));
        }
    }
    ~RawBullet() {
        for (int i = _world->getNumCollisionObjects() - 1; i >= 0; --i) {
            btCollisionObject* object = _world->getCollisionObjectArray()[i];
            _world->removeCollisionObject(object);
            delete btRigidBody::upcast(object)->getMotionState();
            delete object;
        }
    }
    void Play(double seconds, float step) {
        const int steps = static_cast<int>(seconds / step);
        for (int i = 0; i < steps; ++i) {
            // Keep the balls rolling about, as the characters do.
            for (size_t b = 0; b < _balls.size(); ++b) {
                btRigidBody* ball = _balls[b];
                ball->activate();
                const float angle = static_cast<float>(i) * 0.01f + static_cast<float>(b);
                ball->applyCentralForce(btVector3(std::cos(angle), 0, std::sin(angle)) * 3.0f);
                if (ball->getWorldTransform().getOrigin().y() < -6) {
                    btTransform t = ball->getWorldTransform();
                    t.setOrigin(btVector3(0, 0.5f, static_cast<float>(b) - 3));
                    ball->setWorldTransform(t);
                    ball->setLinearVelocity(btVector3(0, 0, 0));
                }
            }
            _world->stepSimulation(step, 0, step);
        }
    }

private:
    btRigidBody* Add(btCollisionShape* shape, float mass, const btVector3& at) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) {
            shape->calculateLocalInertia(mass, inertia);
        }
        auto* motion = new btDefaultMotionState(btTransform(btQuaternion::getIdentity(), at));
        auto* body = new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(mass, motion, shape, inertia));
        if (mass > 0) {
            body->setAngularFactor(0);
            body->setDamping(0.6f, 0.9f);
            body->setCcdMotionThreshold(0.25f);
            body->setCcdSweptSphereRadius(0.2f);
        }
        _world->addRigidBody(body);
        return body;
    }

    btDefaultCollisionConfiguration _configuration;
    btCollisionDispatcher _dispatcher{&_configuration};
    btDbvtBroadphase _broadphase;
    btSequentialImpulseConstraintSolver _solver;
    std::unique_ptr<btDiscreteDynamicsWorld> _world;
    std::vector<btVector3> _vertices;
    std::vector<int> _indices;
    btTriangleIndexVertexArray _array;
    std::vector<std::unique_ptr<btCollisionShape>> _shapes;
    std::vector<btRigidBody*> _balls;
    btTriangleInfoMap _edges;
};

void BM_LevelBesideRawBullet(benchmark::State& state) {
    GameRun run;
    RawBullet raw(*run.IslandMesh(), run.Holes());
    const double slice = 5.0; // simulated seconds per iteration, each side
    double gameWall = 0, rawWall = 0, simulated = 0;
    for (auto _ : state) {
        const Clock::time_point a = Clock::now();
        run.Play(slice);
        const Clock::time_point b = Clock::now();
        raw.Play(slice, run.FixedStep());
        const Clock::time_point c = Clock::now();
        gameWall += std::chrono::duration<double>(b - a).count();
        rawWall += std::chrono::duration<double>(c - b).count();
        simulated += slice;
    }
    state.counters["game_sim_s_per_s"] = simulated / gameWall;
    state.counters["bullet_sim_s_per_s"] = simulated / rawWall;
    // How many times slower than raw Bullet the whole game runs (goal: at most 1.25).
    state.counters["game_vs_bullet"] = gameWall / rawWall;
}
BENCHMARK(BM_LevelBesideRawBullet)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
