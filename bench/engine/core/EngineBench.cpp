// Engine costs beside the plain work they wrap, measured in the same run:
//   Frame200Components: one engine frame (one physics step, frame tick, after-tick) over 200 components
//   vs. calling the same notifications of the same components directly.
//   PhysicsStep6Spheres: six spheres on a triangle-mesh island, the engine's physics step (forces,
//   transform sync, contacts) vs. stepping a raw Bullet world built the same way.
// The "ratio" counter is engine time / reference time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/Engine.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

// A component with a small, constant cost per frame: one quaternion product. It overrides only
// Update, so the FixedUpdate and LateUpdate passes of the reference measure little more than the
// calls.
class Spinner : public Component {
public:
    float speed = 30.0f;
    void Update() override {
        Transform& t = GetTransform();
        t.SetLocalRotation(t.LocalRotation() * Quaternion::AngleAxis(speed * 0.016f, Vector3::Up()));
    }
};

// Console logging is off so that printing does not enter the timings.
EngineConfig Quiet() {
    EngineConfig c;
    c.consoleLog = false;
    return c;
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void Frame200Components(benchmark::State& state) {
    Engine engine(Quiet());
    for (int i = 0; i < 200; ++i) {
        engine.GetScene().CreateObject("spinner").AddComponent<Spinner>().speed = static_cast<float>(i);
    }
    // One frame before the timing starts, so whatever the engine does once for 200 new components
    // stays out of the result.
    engine.Frame(0.02);
    // The reference: the same notifications on the same objects, called directly.
    std::vector<Spinner*> direct = engine.GetScene().FindObjectsOfType<Spinner>();
    double engineTime = 0.0;
    double directTime = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        engine.Frame(0.02); // exactly one physics step
        const auto t1 = Clock::now();
        // Three full passes rather than one loop with three calls: all objects get FixedUpdate
        // before the first one gets Update, the order of phases within a frame.
        for (Spinner* s : direct) {
            s->FixedUpdate();
        }
        for (Spinner* s : direct) {
            s->Update();
        }
        for (Spinner* s : direct) {
            s->LateUpdate();
        }
        const auto t2 = Clock::now();
        engineTime += Seconds(t0, t1);
        directTime += Seconds(t1, t2);
        // Only the engine's share is reported as the iteration's time; the direct calls show up in
        // the counters alone.
        state.SetIterationTime(Seconds(t0, t1));
    }
    // Mean microseconds per iteration: 0.002 s of direct calls over 1000 iterations gives 2.
    state.counters["direct_us"] = benchmark::Counter(directTime * 1e6 / static_cast<double>(state.iterations()));
    state.counters["ratio"] = directTime > 0.0 ? engineTime / directTime : 0.0;
}
// Manual time makes the library take the value from SetIterationTime; with its own clock the
// direct passes would be counted as engine time.
BENCHMARK(Frame200Components)->UseManualTime();

// Builds 25 x 25 = 625 vertices and 24 x 24 x 2 = 1152 triangles, with heights between -0.3 and
// 0.3. Both worlds are given this same mesh.
std::shared_ptr<Mesh> Island() {
    // A 24 x 24 grid over 20 x 20 m with a gentle bump, so the balls roll.
    auto m = std::make_shared<Mesh>();
    const int n = 24;
    for (int z = 0; z <= n; ++z) {
        for (int x = 0; x <= n; ++x) {
            // Grid index to metres, centred on the origin: 0 gives -10, 12 gives 0, 24 gives 10.
            // The cast comes before the division, which would otherwise be an integer one.
            const float fx = static_cast<float>(x) / n * 20.0f - 10.0f;
            const float fz = static_cast<float>(z) / n * 20.0f - 10.0f;
            m->vertices.push_back({fx, 0.3f * std::sin(fx * 0.4f) * std::cos(fz * 0.4f), fz});
        }
    }
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x) {
            // A row holds n + 1 = 25 vertices, so the cell at x = 2, z = 1 has the corners a = 27,
            // b = 28, c = 52, d = 53.
            const uint32_t a = static_cast<uint32_t>(z * (n + 1) + x);
            const uint32_t b = a + 1;
            const uint32_t c = a + static_cast<uint32_t>(n + 1);
            const uint32_t d = c + 1;
            // Both triangles of a cell are wound the same way: (c - a) x (b - a) points to +y, up
            // out of the ground.
            m->indices.insert(m->indices.end(), {a, c, b, b, c, d});
        }
    }
    return m;
}

// Ball 0 starts at x = -4 and ball 5 at x = 3.5. The step of 1.5 is wider than the diameter of 1,
// so no two balls overlap at the start.
Vector3 Start(int i) { return {static_cast<float>(i) * 1.5f - 4.0f, 1.0f + 0.2f * i, 0.3f * i}; }
// Even balls go right and odd ones left, so ball 0 and ball 1 run towards each other; z cycles
// through -1, 0 and 1. Being a function of the index alone, it gives both worlds the same episode.
Vector3 Kick(int i) { return {(i % 2 == 0 ? 3.0f : -3.0f), 0.0f, (i % 3) - 1.0f}; }

// 50 steps of 0.02 s make an episode of one simulated second.
constexpr int kStepsPerEpisode = 50;
constexpr float kDt = 0.02f;

// The raw Bullet world, configured the way the engine configures its bodies.
struct RawWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Held here because Bullet reads the vertices and indices in place through the array object
    // instead of copying them.
    std::shared_ptr<Mesh> mesh;
    std::unique_ptr<btTriangleIndexVertexArray> arrays;
    std::unique_ptr<btBvhTriangleMeshShape> islandShape;
    std::unique_ptr<btRigidBody> island;
    btSphereShape sphere{0.5f};
    std::vector<std::unique_ptr<btRigidBody>> balls;

    explicit RawWorld(std::shared_ptr<Mesh> m) : mesh(std::move(m)) {
        world.setGravity(btVector3(0, -9.81f, 0));
        // The strides are in bytes: three ints from one triangle to the next, one Vector3 from one
        // vertex to the next.
        arrays = std::make_unique<btTriangleIndexVertexArray>(
            mesh->TriangleCount(), reinterpret_cast<int*>(mesh->indices.data()), 3 * sizeof(int),
            static_cast<int>(mesh->vertices.size()), &mesh->vertices[0].x, sizeof(Vector3));
        islandShape = std::make_unique<btBvhTriangleMeshShape>(arrays.get(), true, true);
        // Zero mass makes the body immovable. There is no motion state, so the pose lives in the
        // body itself.
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, islandShape.get());
        info.m_friction = 0.6f;
        island = std::make_unique<btRigidBody>(info);
        island->setCollisionFlags(island->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
        // The island meets everything except other static bodies, which spares the broadphase
        // pairs that could never move.
        world.addRigidBody(island.get(), btBroadphaseProxy::StaticFilter,
                           btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        for (int i = 0; i < 6; ++i) {
            btVector3 inertia;
            // Without the computed inertia the body would keep a zero one, which Bullet treats as
            // unable to turn, and the balls would slide instead of roll.
            sphere.calculateLocalInertia(1.0f, inertia);
            btRigidBody::btRigidBodyConstructionInfo bi(1.0f, nullptr, &sphere, inertia);
            bi.m_friction = 0.6f;
            auto body = std::make_unique<btRigidBody>(bi);
            body->setSleepingThresholds(0.1f, 0.1f);
            // The swept test starts only when a ball moves more than 0.25 m in a step, which is
            // 12.5 m/s at 0.02 s. The kick of about 3 m/s covers some 0.06 m and stays below it.
            body->setCcdMotionThreshold(0.25f);
            body->setCcdSweptSphereRadius(0.2f);
            world.addRigidBody(body.get());
            balls.push_back(std::move(body));
        }
    }
    void Reset() {
        for (int i = 0; i < 6; ++i) {
            btTransform xf;
            xf.setIdentity();
            const Vector3 p = Start(i);
            xf.setOrigin(btVector3(p.x, p.y, p.z));
            balls[i]->setWorldTransform(xf);
            // The interpolation pose moves along with the real one, so nothing of the previous
            // episode's end pose remains.
            balls[i]->setInterpolationWorldTransform(xf);
            const Vector3 k = Kick(i);
            balls[i]->setLinearVelocity(btVector3(k.x, k.y, k.z));
            balls[i]->setAngularVelocity(btVector3(0, 0, 0));
            // A ball that came to rest in the last episode may be asleep and would ignore its new
            // velocity; activation is forced.
            balls[i]->activate(true);
            world.updateSingleAabb(balls[i].get());
        }
    }
    // Zero substeps make Bullet take the whole kDt as a single step, the counterpart of one
    // PhysicsStep(kDt).
    void Step() { world.stepSimulation(kDt, 0, kDt); }
};

void PhysicsStep6Spheres(benchmark::State& state) {
    auto mesh = Island();
    Engine engine(Quiet());
    GameObject& island = engine.GetScene().CreateObject("island");
    island.AddComponent<MeshCollider>().SetMesh(mesh);
    std::vector<GameObject*> balls;
    for (int i = 0; i < 6; ++i) {
        GameObject& b = engine.GetScene().CreateObject("ball");
        b.AddComponent<SphereCollider>().SetRadius(0.5f);
        b.AddComponent<Rigidbody>();
        balls.push_back(&b);
    }
    PhysicsWorld& physics = PhysicsWorld::Of(engine);
    RawWorld raw(mesh);

    double engineTime = 0.0;
    double rawTime = 0.0;
    for (auto _ : state) {
        // The same episode in both worlds: place, kick, step.
        for (int i = 0; i < 6; ++i) {
            // Placing and kicking happen before t0, so neither world's time includes these calls.
            balls[i]->GetTransform().SetPosition(Start(i));
            balls[i]->GetComponent<Rigidbody>()->SetVelocity(Kick(i));
            balls[i]->GetComponent<Rigidbody>()->SetAngularVelocity(Vector3::Zero());
        }
        raw.Reset();
        const auto t0 = Clock::now();
        for (int s = 0; s < kStepsPerEpisode; ++s) {
            physics.PhysicsStep(kDt);
        }
        const auto t1 = Clock::now();
        for (int s = 0; s < kStepsPerEpisode; ++s) {
            raw.Step();
        }
        const auto t2 = Clock::now();
        engineTime += Seconds(t0, t1);
        rawTime += Seconds(t1, t2);
        // Divided by 50, so the reported time is that of one step and compares directly with
        // raw_us.
        state.SetIterationTime(Seconds(t0, t1) / kStepsPerEpisode);
    }
    state.counters["raw_us"] =
        benchmark::Counter(rawTime * 1e6 / (static_cast<double>(state.iterations()) * kStepsPerEpisode));
    state.counters["ratio"] = rawTime > 0.0 ? engineTime / rawTime : 0.0;
}
BENCHMARK(PhysicsStep6Spheres)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
