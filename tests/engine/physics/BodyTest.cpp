/*
 * Runs small scenes through whole engine frames and checks how bodies move, rest, sleep and keep
 * up with their transforms. Each test builds its own engine, places objects with the fixture's
 * helpers, steps 0.02 s at a time and compares positions or velocities with values worked out by
 * hand. The last test looks into the Bullet world itself to see when a collision shape is shared,
 * kept or built anew.
 */
#include <gtest/gtest.h>

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <btBulletDynamicsCommon.h>

#include "PhysicsFixture.h"

using namespace engine;

TEST(Bodies, ForceModesAndMass) {
    struct Case {
        ForceMode mode;
        float mass;
        float expected; // velocity after one 0.02 s step from a push of 10
    };
    // Acceleration gives 10 * 0.02 = 0.2 and VelocityChange gives 10, whatever the mass. Force and
    // Impulse divide by it: 10 * 0.02 / 2 = 0.1 and 10 / 2 = 5.
    const Case cases[] = {
        {ForceMode::Acceleration, 1.0f, 0.2f},    {ForceMode::Acceleration, 8.0f, 0.2f},
        {ForceMode::VelocityChange, 1.0f, 10.0f}, {ForceMode::VelocityChange, 8.0f, 10.0f},
        {ForceMode::Force, 2.0f, 0.1f},           {ForceMode::Impulse, 2.0f, 5.0f},
    };
    for (const Case& c : cases) {
        Engine engine(QuietPhysicsConfig());
        PhysicsWorld::Of(engine).SetGravity(Vector3::Zero());
        GameObject& ball = MakeBall(engine, "ball", {0, 0, 0}, c.mass);
        Rigidbody& rb = *ball.GetComponent<Rigidbody>();
        // With no gravity and no push this frame leaves the ball at the origin, so the position
        // checked below comes from the second step alone.
        engine.Frame(0.02);
        rb.AddForce({10, 0, 0}, c.mode);
        engine.Frame(0.02);
        EXPECT_NEAR(rb.Velocity().x, c.expected, 1e-4f) << "mode " << static_cast<int>(c.mode) << " mass " << c.mass;
        // The step moves the ball with its new velocity, not the old one of zero: 0.2 m/s gives
        // 0.004 m.
        EXPECT_NEAR(ball.GetTransform().Position().x, c.expected * 0.02f, 1e-4f);
    }
}

TEST(Bodies, ConstraintsKinematicAndGravity) {
    Engine engine(QuietPhysicsConfig());
    GameObject& frozen = MakeBall(engine, "frozen", {0, 10, 0});
    Rigidbody& f = *frozen.GetComponent<Rigidbody>();
    f.SetConstraints(FreezePositionY | FreezeRotation);
    // The frozen rotation has to discard this spin, since the rotation is later compared with
    // identity without a tolerance.
    f.SetAngularVelocity({0, 0, 5});
    GameObject& kinematic = MakeBall(engine, "kinematic", {5, 10, 0});
    kinematic.GetComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject& floating = MakeBall(engine, "floating", {10, 10, 0});
    floating.GetComponent<Rigidbody>()->SetUseGravity(false);
    GameObject& falling = MakeBall(engine, "falling", {15, 10, 0});
    for (int i = 0; i < 50; ++i) {
        engine.Frame(0.02);
    }
    EXPECT_NEAR(frozen.GetTransform().Position().y, 10.0f, 1e-4f);
    EXPECT_EQ(frozen.GetTransform().Rotation(), Quaternion::Identity());
    EXPECT_NEAR(kinematic.GetTransform().Position().y, 10.0f, 1e-4f);
    EXPECT_NEAR(floating.GetTransform().Position().y, 10.0f, 1e-4f);
    // One second of free fall: about 4.9 m.
    EXPECT_NEAR(falling.GetTransform().Position().y, 10.0f - 4.9f, 0.15f);
    // Fifty steps add up to 9.81 m/s. Since each step updates velocity first, the fall sums to
    // 9.81 * 0.0004 * 1275, about 5.0 m, which the 0.15 tolerance on the height allows for.
    EXPECT_NEAR(falling.GetComponent<Rigidbody>()->Velocity().y, -9.81f, 0.05f);
}

TEST(Bodies, SameInputsGiveSameResults) {
    // Each call builds its own engine and scene, so nothing but the inputs can link the two runs.
    auto run = []() {
        Engine engine(QuietPhysicsConfig());
        GameObject& island = engine.GetScene().CreateObject("island");
        island.AddComponent<MeshCollider>().SetMesh(Mesh::Plane(12.0f));
        std::vector<GameObject*> balls;
        for (int i = 0; i < 6; ++i) {
            // Neighbours start about 0.77 apart, less than the two radii of 0.5 together, so the
            // balls overlap and the contact solver has work to do from the first step.
            balls.push_back(&MakeBall(engine, "b" + std::to_string(i),
                                      {static_cast<float>(i) * 0.7f - 2.0f, 1.0f + i * 0.3f, 0.1f * i}));
        }
        // The ball at the low x end is shot into the row, so the result depends on a chain of
        // collisions.
        balls[0]->GetComponent<Rigidbody>()->AddForce({8, 0, 0}, ForceMode::VelocityChange);
        for (int i = 0; i < 120; ++i) {
            engine.Frame(0.02);
        }
        std::vector<float> out;
        for (GameObject* b : balls) {
            const Vector3 p = b->GetTransform().Position();
            out.insert(out.end(), {p.x, p.y, p.z});
        }
        return out;
    };
    // The floats are compared exactly: a change in the order of bodies or contacts can show up
    // here even when the motion looks the same.
    EXPECT_EQ(run(), run());
}

TEST(Bodies, ScaleAndTeleportFollowTheTransform) {
    Engine engine(QuietPhysicsConfig());
    MakeGround(engine);
    GameObject& ball = MakeBall(engine, "ball", {0, 2, 0});
    for (int i = 0; i < 100; ++i) {
        engine.Frame(0.02);
    }
    // The top of the ground is at y = 0, so the centre rests one radius above it.
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.02f);
    ball.GetTransform().SetLocalScale({2, 2, 2});
    // The grown ball starts half a metre deep in the ground and needs time to be pushed out.
    for (int i = 0; i < 100; ++i) {
        engine.Frame(0.02);
    }
    // Twice the radius now rests twice as high.
    EXPECT_NEAR(ball.GetTransform().Position().y, 1.0f, 0.03f);
    ball.GetTransform().SetPosition({3, 1.0f, 0});
    engine.Frame(0.02);
    EXPECT_NEAR(ball.GetTransform().Position().x, 3.0f, 0.01f);
}

TEST(Bodies, RemovingTheGroundWakesWhatRestedOnIt) {
    Engine engine(QuietPhysicsConfig());
    GameObject& ground = MakeGround(engine);
    GameObject& ball = MakeBall(engine, "ball", {0, 0.6f, 0});
    Rigidbody& rb = *ball.GetComponent<Rigidbody>();
    // Waits at most 8 s and stops at the first frame that finds the ball asleep.
    for (int i = 0; i < 400 && !rb.IsSleeping(); ++i) {
        engine.Frame(0.02);
    }
    // Without a sleeping ball the rest would prove nothing, so the test stops here.
    ASSERT_TRUE(rb.IsSleeping());
    ground.SetActive(false);
    for (int i = 0; i < 25; ++i) {
        engine.Frame(0.02);
    }
    // Half a second of fall is about 1.2 m, which takes the centre from 0.5 to about -0.7. A ball
    // left asleep would still hang at 0.5.
    EXPECT_LT(ball.GetTransform().Position().y, -0.5f);
    EXPECT_FALSE(rb.IsSleeping());
}

namespace {
// The Bullet shapes of the world's triangle-mesh bodies, in world order.
std::vector<btCollisionObject*> MeshBodies(Engine& engine) {
    btDiscreteDynamicsWorld& world = PhysicsWorld::Of(engine).BulletWorld();
    std::vector<btCollisionObject*> out;
    for (int i = 0; i < world.getNumCollisionObjects(); ++i) {
        btCollisionObject* o = world.getCollisionObjectArray()[i];
        // Only the outer shape type is looked at, so a mesh held inside a compound would not be
        // listed.
        if (o->getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) out.push_back(o);
    }
    return out;
}
} // namespace

// An island built again from the same mesh data (the next level) takes back its shape, edge data included; a
// second island alive at once, other data, or data changed in place get shapes of their own.
TEST(Bodies, AnIslandBuiltAgainFromTheSameMeshTakesItsShapeBack) {
    Engine engine(QuietPhysicsConfig());
    auto mesh = std::shared_ptr<Mesh>(Mesh::Plane(12.0f));
    auto makeIsland = [&](const std::shared_ptr<Mesh>& m) -> GameObject& {
        GameObject& island = engine.GetScene().CreateObject("island");
        island.AddComponent<MeshCollider>().SetMesh(m);
        // Syncing puts the body into the Bullet world at once, so the test can look it up without
        // running a frame.
        PhysicsWorld::Of(engine).SyncTransforms();
        return island;
    };
    GameObject& first = makeIsland(mesh);
    ASSERT_EQ(MeshBodies(engine).size(), 1u);
    btCollisionObject* body = MeshBodies(engine)[0];
    ASSERT_TRUE(SmoothInternalEdges(*body));
    // Bullet calls its contact-added callback only for objects with this flag, and the edge
    // smoothing works through that callback.
    EXPECT_TRUE(body->getCollisionFlags() & btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    const btCollisionShape* shape = body->getCollisionShape();
    const btTriangleInfoMap* edges = static_cast<const btBvhTriangleMeshShape*>(shape)->getTriangleInfoMap();
    ASSERT_NE(edges, nullptr);
    // The body leaves the world with its object, but the shape must be kept for the next island
    // with the same data.
    engine.GetScene().DestroyImmediate(&first);
    EXPECT_TRUE(MeshBodies(engine).empty());

    GameObject& again = makeIsland(mesh);
    ASSERT_EQ(MeshBodies(engine).size(), 1u);
    EXPECT_EQ(MeshBodies(engine)[0]->getCollisionShape(), shape);
    // The same pointer shows that the edge data came back along with the shape.
    EXPECT_EQ(static_cast<const btBvhTriangleMeshShape*>(shape)->getTriangleInfoMap(), edges);
    // The island before it is still alive and holds the kept shape, so this one needs another.
    makeIsland(mesh);
    ASSERT_EQ(MeshBodies(engine).size(), 2u);
    EXPECT_NE(MeshBodies(engine)[1]->getCollisionShape(), shape);

    // The same mesh object, its data moved up by 1 while no body used it: the ray sees the new data.
    engine.GetScene().DestroyImmediate(&again);
    for (Vector3& v : mesh->vertices)
        v.y += 1.0f;
    makeIsland(mesh);
    RaycastHit hit;
    // The island still lying at height 0 is hit only if the new one is missing or has old data, as
    // the ray comes from above and meets height 1 first.
    ASSERT_TRUE(PhysicsWorld::Of(engine).Raycast({0.3f, 5, 0.3f}, Vector3::Down(), hit));
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-4f);

    GameObject& box = engine.GetScene().CreateObject("box");
    box.AddComponent<BoxCollider>();
    PhysicsWorld::Of(engine).SyncTransforms();
    btDiscreteDynamicsWorld& world = PhysicsWorld::Of(engine).BulletWorld();
    // Bullet appends new objects to its array, so the box just synced is the last entry.
    btCollisionObject* last = world.getCollisionObjectArray()[world.getNumCollisionObjects() - 1];
    EXPECT_FALSE(SmoothInternalEdges(*last));
}
