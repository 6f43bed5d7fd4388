#include <gtest/gtest.h>

#include "PhysicsFixture.h"

using namespace engine;

TEST(Contacts, BallLandingTellsBothSidesOnceWithNormalsTowardEach) {
    Engine engine(QuietPhysicsConfig());
    std::vector<std::string> order;
    GameObject& ground = MakeGround(engine);
    GameObject& ball = MakeBall(engine, "ball", {0, 2, 0});
    auto& groundLog = ground.AddComponent<ContactLog>();
    auto& ballLog = ball.AddComponent<ContactLog>();
    groundLog.order = &order;
    ballLog.order = &order;

    for (int i = 0; i < 150; ++i) {
        engine.Frame(0.02);
    }
    ASSERT_EQ(ballLog.Count("enter"), 1);
    ASSERT_EQ(groundLog.Count("enter"), 1);
    EXPECT_EQ(ballLog.Count("exit"), 0);
    EXPECT_EQ(ballLog.entries[0].other, "ground");
    EXPECT_EQ(groundLog.entries[0].other, "ball");
    // From the other body toward the receiver: up for the ball, down for the ground.
    EXPECT_GT(ballLog.entries[0].normal.y, 0.99f);
    EXPECT_LT(groundLog.entries[0].normal.y, -0.99f);
    EXPECT_NEAR(ballLog.entries[0].point.y, 0.0f, 0.05f);
    // Told one after the other, in the same step.
    EXPECT_EQ(ballLog.entries[0].step, groundLog.entries[0].step);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_NE(order[0], order[1]);
    // Resting on the ground: the ball follows the simulation.
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.02f);

    // Lifted away by game code: the contact ends, once for each side.
    ball.GetTransform().SetPosition({0, 5, 0});
    engine.Frame(0.02);
    EXPECT_EQ(ballLog.Count("exit"), 1);
    EXPECT_EQ(groundLog.Count("exit"), 1);
    EXPECT_LT(groundLog.entries.back().normal.y, 0.0f + 1e-6f);
}

TEST(Contacts, SidewaysHitGivesOpposingNormals) {
    Engine engine(QuietPhysicsConfig());
    PhysicsWorld::Of(engine).SetGravity(Vector3::Zero());
    GameObject& a = MakeBall(engine, "a", {-2, 0, 0});
    GameObject& b = MakeBall(engine, "b", {2, 0, 0});
    auto& la = a.AddComponent<ContactLog>();
    auto& lb = b.AddComponent<ContactLog>();
    a.GetComponent<Rigidbody>()->SetVelocity({5, 0, 0});
    for (int i = 0; i < 50 && la.Count("enter") == 0; ++i) {
        engine.Frame(0.02);
    }
    ASSERT_EQ(la.Count("enter"), 1);
    ASSERT_EQ(lb.Count("enter"), 1);
    // a came from the left: the push it feels points left (from b toward a), b's points right.
    EXPECT_LT(la.entries[0].normal.x, -0.99f);
    EXPECT_GT(lb.entries[0].normal.x, 0.99f);
    for (int i = 0; i < 10; ++i) {
        engine.Frame(0.02);
    }
    // The hit moved b along +x.
    EXPECT_GT(b.GetComponent<Rigidbody>()->Velocity().x, 1.0f);
}

TEST(Contacts, TriggerEntryFiresOnceForBothSides) {
    Engine engine(QuietPhysicsConfig());
    std::vector<std::string> order;
    GameObject& zone = engine.GetScene().CreateObject("zone");
    zone.GetTransform().SetPosition({0, -3, 0});
    auto& box = zone.AddComponent<BoxCollider>();
    box.SetSize({10, 1, 10});
    box.SetIsTrigger(true);
    auto& zoneLog = zone.AddComponent<ContactLog>();
    GameObject& ball = MakeBall(engine, "ball", {0, 0, 0});
    auto& ballLog = ball.AddComponent<ContactLog>();
    zoneLog.order = &order;
    ballLog.order = &order;

    for (int i = 0; i < 100; ++i) {
        engine.Frame(0.02);
    }
    EXPECT_EQ(zoneLog.Count("trigger"), 1);
    EXPECT_EQ(ballLog.Count("trigger"), 1);
    EXPECT_EQ(zoneLog.entries[0].other, "ball");
    EXPECT_EQ(ballLog.entries[0].other, "zone");
    // A trigger does not stop the ball.
    EXPECT_LT(ball.GetTransform().Position().y, -10.0f);
    EXPECT_EQ(zoneLog.Count("enter"), 0);
    EXPECT_EQ(zoneLog.Count("trigger-exit"), 1);
}

TEST(Contacts, DestroyedObjectGetsNoMoreContacts) {
    struct DestroyOnContact : Component {
        void OnCollisionEnter(const Collision&) override { GetScene().Destroy(&GetGameObject()); }
    };
    Engine engine(QuietPhysicsConfig());
    MakeGround(engine);
    GameObject& ball = MakeBall(engine, "ball", {0, 1, 0});
    ball.AddComponent<DestroyOnContact>();
    auto& log = ball.AddComponent<ContactLog>();
    Ref<GameObject> ref(ball);
    for (int i = 0; i < 100; ++i) {
        engine.Frame(0.02);
    }
    EXPECT_FALSE(ref);
    EXPECT_EQ(PhysicsWorld::Of(engine).BodyCount(), 1);
    (void)log;
}

TEST(Contacts, BallRestsOnATriangleMeshIsland) {
    Engine engine(QuietPhysicsConfig());
    GameObject& island = engine.GetScene().CreateObject("island");
    island.AddComponent<MeshCollider>().SetMesh(Mesh::Plane(10.0f));
    GameObject& ball = MakeBall(engine, "ball", {1, 3, 1});
    auto& log = ball.AddComponent<ContactLog>();
    for (int i = 0; i < 200; ++i) {
        engine.Frame(0.02);
    }
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.03f);
    EXPECT_EQ(log.Count("enter"), 1);
    EXPECT_GT(log.entries[0].normal.y, 0.99f);
}

TEST(Contacts, TriggersNeedABodyOnOneSide) {
    Engine engine(QuietPhysicsConfig());
    // A static volume overlapping static ground: nothing to report.
    GameObject& ground = MakeGround(engine);
    auto& groundLog = ground.AddComponent<ContactLog>();
    GameObject& zone = engine.GetScene().CreateObject("zone");
    auto& box = zone.AddComponent<BoxCollider>();
    box.SetSize({4, 4, 4});
    box.SetIsTrigger(true);
    auto& zoneLog = zone.AddComponent<ContactLog>();
    // A kinematic body moved into the volume by game code is reported.
    GameObject& mover = MakeBall(engine, "mover", {10, 1, 0});
    mover.GetComponent<Rigidbody>()->SetIsKinematic(true);
    // A body with a trigger of its own is not inside itself.
    GameObject& self = MakeBall(engine, "self", {-6, 3, 0});
    auto& aura = self.AddComponent<SphereCollider>();
    aura.SetRadius(1.0f);
    aura.SetIsTrigger(true);
    auto& selfLog = self.AddComponent<ContactLog>();

    for (int i = 0; i < 10; ++i) {
        engine.Frame(0.02);
    }
    EXPECT_EQ(zoneLog.entries.size(), 0u);
    EXPECT_EQ(groundLog.Count("trigger"), 0);
    mover.GetTransform().SetPosition({0, 1, 0});
    for (int i = 0; i < 10; ++i) {
        engine.Frame(0.02);
    }
    ASSERT_EQ(zoneLog.Count("trigger"), 1);
    EXPECT_EQ(zoneLog.entries[0].other, "mover");
    for (int i = 0; i < 100; ++i) {
        engine.Frame(0.02);
    }
    // Its aura reached the ground: reported once; its own body never.
    EXPECT_EQ(selfLog.Count("enter"), 1);
    EXPECT_EQ(groundLog.Count("trigger"), 1);
    for (const ContactLog::Entry& e : selfLog.entries) {
        EXPECT_NE(e.other, "self");
    }
}

TEST(Contacts, HandlersMayRemoveBodiesAtOnce) {
    // A ball between two others touches both in the same step; the left one's handler removes it
    // at once, while the other contact of the middle ball is still to be told.
    struct Wrecker : Component {
        bool deactivate = false;
        void OnCollisionEnter(const Collision& c) override {
            if (c.gameObject == nullptr || c.gameObject->Name() != "middle") {
                return;
            }
            if (deactivate) {
                c.gameObject->SetActive(false);
            } else {
                GetScene().DestroyImmediate(c.gameObject);
            }
        }
    };
    for (const bool deactivate : {false, true}) {
        Engine engine(QuietPhysicsConfig());
        PhysicsWorld::Of(engine).SetGravity(Vector3::Zero());
        GameObject& left = MakeBall(engine, "left", {-0.98f, 0, 0});
        GameObject& middle = MakeBall(engine, "middle", {0, 0, 0});
        GameObject& right = MakeBall(engine, "right", {0.98f, 0, 0});
        left.AddComponent<Wrecker>().deactivate = deactivate;
        middle.AddComponent<ContactLog>();
        auto& rightLog = right.AddComponent<ContactLog>();
        Ref<GameObject> middleRef(middle);
        for (int i = 0; i < 5; ++i) {
            engine.Frame(0.02);
        }
        EXPECT_TRUE(deactivate ? !middle.ActiveInHierarchy() : !middleRef) << deactivate;
        // The right ball heard of the middle one at most once, and of nothing else.
        EXPECT_LE(rightLog.Count("enter"), 1) << deactivate;
        EXPECT_EQ(rightLog.Count("exit"), 0) << deactivate;
        EXPECT_EQ(PhysicsWorld::Of(engine).BodyCount(), 2) << deactivate;
    }
}
