/*
 * Checks the ray queries of PhysicsWorld, from single hits worked out by hand to long runs of
 * random rays. The hand-placed scenes cover tags, triggers, layers, moved objects, broken meshes
 * and rays that start inside a shape. The random tests compare each answer with a second way of
 * finding it: a fine march along the ray, the same boxes on separate objects, or RaycastAll called
 * ray by ray. Counts at their ends make sure that enough rays reached something for the comparison
 * to mean anything.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "PhysicsFixture.h"

using namespace engine;

TEST(Raycast, FirstHitCarriesItsObjectAndTag) {
    Engine engine(QuietPhysicsConfig());
    GameObject& ground = MakeGround(engine);
    ground.SetTag("Ground");
    GameObject& hole = engine.GetScene().CreateObject("hole");
    hole.SetTag("Hole");
    hole.GetTransform().SetPosition({5, 0, 0});
    // One metre thick around x = 5, so a ray along +x from the origin's side meets it at 4.5.
    hole.AddComponent<BoxCollider>().SetSize({1, 4, 4});
    GameObject& zone = engine.GetScene().CreateObject("zone");
    zone.SetTag("Zone");
    zone.GetTransform().SetPosition({0, 2, 0});
    auto& trigger = zone.AddComponent<BoxCollider>();
    // The top face is at y = 2.5: a ray down from y = 5 meets it after 2.5 m, or the ground after
    // 5 m when triggers are left out.
    trigger.SetSize({1, 1, 1});
    trigger.SetIsTrigger(true);

    struct Case {
        const char* name;
        Vector3 origin;
        Vector3 direction;
        float maxDistance;
        bool hitTriggers;
        const char* tag; // nullptr: no hit
        float distance;
    };
    // Bullet describes a ray by two end points, so an unlimited reach is a case of its own and has
    // to work as well.
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"down onto the ground", {3, 5, 0}, {0, -1, 0}, inf, true, "Ground", 5.0f},
        {"sideways into the hole", {0, 1, 0}, {1, 0, 0}, inf, true, "Hole", 4.5f},
        {"too short to reach", {0, 1, 0}, {1, 0, 0}, 3.0f, true, nullptr, 0.0f},
        {"through a trigger when asked", {0, 5, 0}, {0, -1, 0}, inf, true, "Zone", 2.5f},
        {"past a trigger otherwise", {0, 5, 0}, {0, -1, 0}, inf, false, "Ground", 5.0f},
        {"up into nothing", {0, 5, 0}, {0, 1, 0}, inf, true, nullptr, 0.0f},
        {"zero direction", {0, 5, 0}, {0, 0, 0}, inf, true, nullptr, 0.0f},
        {"unnormalised direction", {3, 5, 0}, {0, -7, 0}, inf, true, "Ground", 5.0f},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        // A mask of ~0 has every bit set, so no layer is left out.
        const bool any = PhysicsWorld::Of(engine).Raycast(c.origin, c.direction, hit, c.maxDistance, ~0, c.hitTriggers);
        if (c.tag == nullptr) {
            EXPECT_FALSE(any) << c.name;
            // Tag() has to be callable after a miss too, when the hit holds no object, and then
            // gives an empty text.
            EXPECT_EQ(hit.Tag(), "") << c.name;
            continue;
        }
        ASSERT_TRUE(any) << c.name;
        EXPECT_EQ(hit.Tag(), c.tag) << c.name;
        // The distance is in world units, not in multiples of the direction: {0, -7, 0} still
        // gives 5.
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.name;
        EXPECT_NE(hit.collider, nullptr) << c.name;
    }
}

TEST(Raycast, SeesObjectsMovedSinceTheLastStepAndRespectsLayers) {
    Engine engine(QuietPhysicsConfig());
    GameObject& wall = engine.GetScene().CreateObject("wall");
    // The box keeps its default size of 1, so with its centre at z = 10 the near face is at 9.5.
    wall.AddComponent<BoxCollider>();
    wall.GetTransform().SetPosition({0, 0, 10});
    RaycastHit hit;
    ASSERT_TRUE(PhysicsWorld::Of(engine).Raycast({0, 0, 0}, Vector3::Forward(), hit));
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    // The normal points out of the face toward the start of the ray, that is along -z.
    EXPECT_GT(-hit.normal.z, 0.99f);

    wall.GetTransform().SetPosition({0, 0, 4}); // no frame in between
    ASSERT_TRUE(PhysicsWorld::Of(engine).Raycast({0, 0, 0}, Vector3::Forward(), hit));
    EXPECT_NEAR(hit.distance, 3.5f, 1e-3f);

    wall.SetLayer(3);
    // Clearing bit 3 hides the wall and setting only bit 3 finds it. The new layer has to count at
    // once, as no frame runs after SetLayer.
    EXPECT_FALSE(PhysicsWorld::Of(engine).Raycast({0, 0, 0}, Vector3::Forward(), hit, 100.0f, ~(1 << 3)));
    EXPECT_TRUE(PhysicsWorld::Of(engine).Raycast({0, 0, 0}, Vector3::Forward(), hit, 100.0f, 1 << 3));

    // Switching off takes the wall out of the next query and switching on brings it back, again
    // without a frame.
    wall.SetActive(false);
    EXPECT_FALSE(PhysicsWorld::Of(engine).Raycast({0, 0, 0}, Vector3::Forward(), hit));
    wall.SetActive(true);
    EXPECT_TRUE(PhysicsWorld::Of(engine).Raycast({0, 0, 0}, Vector3::Forward(), hit));
    engine.GetScene().DestroyImmediate(&wall);
    EXPECT_FALSE(PhysicsWorld::Of(engine).Raycast({0, 0, 0}, Vector3::Forward(), hit));
}

TEST(Raycast, SeesEveryKindOfMoveMadeAfterTheLastRay) {
    // A wall 10 m ahead (its near face at 9.5 m), under a holder under a base at the origin, and
    // an empty object 6 m behind; after a first ray, one change, then the next ray must see the
    // wall where the change put it.
    struct Rig {
        Engine& engine;
        GameObject& base;
        GameObject& holder;
        GameObject& wall;
        GameObject& behind;
    };
    struct Case {
        const char* name;
        bool kinematic;
        std::function<void(Rig&)> change;
        float distance; // negative: no hit
    };
    const Case cases[] = {
        {"static wall moved", false,
         [](Rig& r) {
             // The centre at z = 4 minus half the box depth gives 3.5.
             r.wall.GetTransform().SetLocalPosition({0, 0, 4});
         },
         3.5f},
        {"kinematic wall moved", true,
         [](Rig& r) {
             r.wall.GetTransform().SetPosition({0, 0, 4});
         },
         3.5f},
        {"kinematic wall moved, then a step", true,
         [](Rig& r) {
             r.wall.GetTransform().SetPosition({0, 0, 4});
             // This step takes up the move itself. The ray after it must still find the wall in
             // its new place rather than where the first ray saw it.
             PhysicsWorld::Of(r.engine).PhysicsStep(0.02f);
         },
         3.5f},
        {"parent moved", false,
         [](Rig& r) {
             // The wall's own local position stays 10, but its world position becomes -6 + 10 = 4.
             // A check of the wall's local values alone would miss this.
             r.holder.GetTransform().SetPosition({0, 0, -6});
         },
         3.5f},
        {"grandparent moved", true,
         [](Rig& r) {
             // The change sits two levels up: 2 + 10 - 0.5 = 11.5.
             r.base.GetTransform().SetPosition({0, 0, 2});
         },
         11.5f},
        {"parent scaled", false,
         [](Rig& r) {
             // The scale halves both the offset and the box depth: the centre is at 5, the half
             // depth is 0.25, and the face is at 4.75.
             r.holder.GetTransform().SetLocalScale({1, 1, 0.5f});
         },
         4.75f},
        {"parent turned half a turn", false,
         [](Rig& r) {
             // Half a turn about y swings the wall to z = -10, behind the start of the ray, so the
             // forward ray finds nothing.
             r.holder.GetTransform().SetRotation(Quaternion::Euler({0, 180, 0}));
         },
         -1.0f},
        {"put under another parent, local values kept", false, [](Rig& r) { r.wall.SetParent(&r.behind, false); },
         3.5f},
        {"holder put under another parent", true, [](Rig& r) { r.holder.SetParent(&r.behind, false); }, 3.5f},
        {"nothing changed", true, [](Rig&) {}, 9.5f},
    };
    for (const Case& c : cases) {
        Engine engine(QuietPhysicsConfig());
        Scene& scene = engine.GetScene();
        Rig r{engine, scene.CreateObject("base"), scene.CreateObject("holder"), scene.CreateObject("wall"),
              scene.CreateObject("behind")};
        r.behind.GetTransform().SetPosition({0, 0, -6});
        // Passing false keeps the local values, so the child moves in the world along with its new
        // parent.
        r.holder.SetParent(&r.base, false);
        r.wall.SetParent(&r.holder, false);
        r.wall.GetTransform().SetLocalPosition({0, 0, 10});
        r.wall.AddComponent<BoxCollider>();
        // Kinematic bodies and plain static colliders are both covered, because either kind has to
        // follow its transform before a ray is cast.
        if (c.kinematic) {
            r.wall.AddComponent<Rigidbody>().SetIsKinematic(true);
        }
        RaycastHit hit;
        // This first ray makes the world take in the starting pose. Without it the second ray
        // would be the first look at the scene and could not show a change that went unnoticed.
        ASSERT_TRUE(PhysicsWorld::Of(engine).Raycast({0, 0, 0}, Vector3::Forward(), hit)) << c.name;
        ASSERT_NEAR(hit.distance, 9.5f, 1e-3f) << c.name;

        c.change(r);
        const bool any = PhysicsWorld::Of(engine).Raycast({0, 0, 0}, Vector3::Forward(), hit);
        if (c.distance < 0.0f) {
            EXPECT_FALSE(any) << c.name;
            continue;
        }
        ASSERT_TRUE(any) << c.name;
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.name;
    }
}

TEST(Raycast, BrokenMeshesCollideAsNothing) {
    Engine engine(QuietPhysicsConfig());
    auto broken = std::make_shared<Mesh>();
    broken->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    broken->indices = {0, 1, 7}; // out of range
    // The copy takes the vertices along and gets its own index list below, so the first mesh stays
    // as it is.
    auto partial = std::make_shared<Mesh>(*broken);
    partial->indices = {0, 1}; // not a whole triangle
    // The last entry is a null mesh, which has to be accepted like the other two.
    for (const auto& mesh : {broken, partial, std::shared_ptr<Mesh>()}) {
        GameObject& o = engine.GetScene().CreateObject("bad");
        o.AddComponent<MeshCollider>().SetMesh(mesh);
        RaycastHit hit;
        // The ray passes over the inside of the triangle, as 0.2 + 0.2 is less than 1, so a mesh
        // with good indices would be hit here.
        EXPECT_FALSE(PhysicsWorld::Of(engine).Raycast({0.2f, 5, 0.2f}, Vector3::Down(), hit));
        // A step has to cope with the broken collider as well, not only a query.
        engine.Frame(0.02);
        // Removed before the next mesh is tried, so each one is tested alone.
        engine.GetScene().DestroyImmediate(&o);
    }
}

TEST(Raycast, ARayStartingInsideAColliderDoesNotHitIt) {
    Engine engine(QuietPhysicsConfig());
    PhysicsWorld::Of(engine).SetGravity(Vector3::Zero());
    // The first two rays start at the centre of this ball, and "self" as their answer would mean
    // that the shape around the start was counted.
    MakeBall(engine, "self", {0, 0, 0});
    GameObject& box = engine.GetScene().CreateObject("crate");
    box.AddComponent<BoxCollider>();
    box.GetTransform().SetPosition({0, 0, 5});
    GameObject& wall = engine.GetScene().CreateObject("wall");
    wall.AddComponent<BoxCollider>().SetSize({10, 10, 1});
    wall.GetTransform().SetPosition({0, 0, -5});
    struct Case {
        Vector3 origin;
        Vector3 direction;
        const char* expected;
    };
    // The ball is passed over when a ray starts in it but is hit from the crate, so the rule
    // depends on the start of the ray and not on the object.
    const Case cases[] = {
        {{0, 0, 0}, Vector3::Forward(), "crate"}, // from inside the ball
        {{0, 0, 0}, Vector3::Back(), "wall"},
        {{0, 0, 5}, Vector3::Back(), "self"}, // from inside the crate
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        ASSERT_TRUE(PhysicsWorld::Of(engine).Raycast(c.origin, c.direction, hit)) << c.expected;
        EXPECT_EQ(hit.gameObject->Name(), c.expected);
    }
}

// Rays against spheres and boxes (scaled, rotated, offset from their object) land where a fine march along the ray
// first enters a shape: from every side, from inside one of them, grazing and missing.
TEST(Raycast, SpheresAndBoxesAreHitWhereTheRayFirstEntersThem) {
    Engine engine(QuietPhysicsConfig());
    PhysicsWorld::Of(engine).SetGravity(Vector3::Zero());
    GameObject& ball = MakeBall(engine, "ball", {1, 0.5f, -2});
    ball.GetTransform().SetLocalScale({1.6f, 1.6f, 1.6f});
    GameObject& crate = engine.GetScene().CreateObject("crate");
    auto& crateCollider = crate.AddComponent<BoxCollider>();
    crateCollider.SetSize({2, 1, 3});
    crateCollider.SetCenter({0.4f, 0, -0.3f});
    crate.GetTransform().SetPosition({-2, 0, 2});
    crate.GetTransform().SetEulerAngles({20, 35, -10});
    crate.GetTransform().SetLocalScale({1.5f, 0.5f, 1});

    const Vector3 centre = ball.GetTransform().Position();
    // These values are worked out from the sizes set above and not read from the physics world, so
    // the check stays independent of it.
    const float radius = 0.5f * 1.6f;
    // Half of each size times its scale: (2, 1, 3) with (1.5, 0.5, 1) gives (1.5, 0.25, 1.5).
    const Vector3 half(1.0f * 1.5f, 0.5f * 0.5f, 1.5f * 1.0f);
    const Quaternion turn = crate.GetTransform().Rotation();
    // The collider's centre is scaled first and rotated after that. In the other order the uneven
    // scale would act along the wrong axes.
    const Vector3 at = crate.GetTransform().Position() + turn * Vector3(0.4f * 1.5f, 0, -0.3f);
    auto inBall = [&](const Vector3& p) { return (p - centre).Magnitude() <= radius; };
    auto inCrate = [&](const Vector3& p) {
        // Turning the point back into the box's own frame leaves three plain range checks.
        const Vector3 local = turn.Inverse() * (p - at);
        return std::fabs(local.x) <= half.x && std::fabs(local.y) <= half.y && std::fabs(local.z) <= half.z;
    };

    // The fixed seed lets the ray number in a failure message name the same ray again when the
    // same build is run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coord(-6.0f, 6.0f);
    constexpr float kLength = 16.0f;
    // 16 / 0.002 makes about 8000 samples for a ray that meets nothing. A finer step tightens the
    // distance check but makes the test slower.
    constexpr float kStep = 0.002f;
    int entered = 0;
    for (int i = 0; i < 300; ++i) {
        const Vector3 origin(coord(random), coord(random) * 0.5f, coord(random));
        // Even rays aim near the ball and odd ones near the crate. The offset reaches 1.5 on each
        // axis, so some rays graze or miss.
        const Vector3 aim = (i % 2 == 0 ? ball : crate).GetTransform().Position() +
                            Vector3(coord(random), coord(random), coord(random)) * 0.25f;
        const Vector3 dir = (aim - origin).Normalized();
        // The march: a shape the ray starts in does not count.
        const bool startsInBall = inBall(origin), startsInCrate = inCrate(origin);
        const char* first = nullptr;
        float distance = 0.0f;
        for (float t = 0.0f; t < kLength && first == nullptr; t += kStep) {
            const Vector3 p = origin + dir * t;
            // Leaving out the shape for the whole march is enough: both shapes are convex, so a
            // ray that has left one cannot enter it again.
            if (!startsInBall && inBall(p)) {
                first = "ball";
            } else if (!startsInCrate && inCrate(p)) {
                first = "crate";
            }
            // Also runs for the sample that found a shape, so the distance is that of the first
            // sample inside it.
            distance = t;
        }
        RaycastHit hit;
        const bool any = PhysicsWorld::Of(engine).Raycast(origin, dir, hit, kLength);
        if (first == nullptr) {
            // Only a graze the march stepped over may be hit.
            if (any) {
                // One centimetre past a mere graze the ray is outside again, because the march has
                // samples 0.002 apart and found none inside. Still being inside would mean a real
                // entry with no match in the march.
                const Vector3 beyond = hit.point + dir * 0.01f;
                EXPECT_FALSE(inBall(beyond) || inCrate(beyond)) << "ray " << i << " hit " << hit.gameObject->Name();
            }
            continue;
        }
        ++entered;
        ASSERT_TRUE(any) << "ray " << i << " enters " << first;
        EXPECT_EQ(hit.gameObject->Name(), first) << "ray " << i;
        // The true surface lies up to one step before the first sample inside; the second step
        // leaves room for rounding in the summed t.
        EXPECT_NEAR(hit.distance, distance, 2 * kStep) << "ray " << i << " " << first;
        // An entry point lies on a side facing the ray, so its normal has to point against the
        // direction.
        EXPECT_LT(Vector3::Dot(hit.normal, dir), 0.0f) << "ray " << i;
        if (hit.gameObject == &ball) {
            // On a ball the normal must also run from the centre through the hit point; the scale
            // is even, so the shape stays a sphere.
            EXPECT_GT(Vector3::Dot(hit.normal, (hit.point - centre).Normalized()), 0.999f) << "ray " << i;
        }
    }
    EXPECT_GT(entered, 100);
}

// Boxes sharing one object (one compound, as an island's hole volumes) are hit as the same boxes on objects of
// their own (the nearest), rays that pass near their corners included.
TEST(Raycast, BoxesOnOneObjectAreHitAsBoxesOfTheirOwn) {
    // Two engines keep the two layouts in separate worlds, so the boxes can stand in the same
    // places.
    Engine shared(QuietPhysicsConfig()), apart(QuietPhysicsConfig());
    GameObject& holes = shared.GetScene().CreateObject("holes");
    holes.GetTransform().SetPosition({0.5f, 0, -1});
    holes.GetTransform().SetEulerAngles({0, 30, 0});
    std::vector<Vector3> centres, corners;
    for (int i = 0; i < 6; ++i) {
        // Three columns and two rows: box 4 gets x = 0 and z = 2.
        const Vector3 centre(float(i % 3) * 3.0f - 3.0f, 1.1f, float(i / 3) * 4.0f - 2.0f);
        // Each box has its own size, so mixing two of them up shows in the distances. Boxes 4 and
        // 5 even overlap, from x = 1.35 to 1.5, so the nearest surface has to be chosen.
        const Vector3 size(1.8f + 0.3f * float(i), 2, 2.8f - 0.2f * float(i));
        BoxCollider& box = holes.AddComponent<BoxCollider>();
        box.SetCenter(centre);
        box.SetSize(size);
        box.SetIsTrigger(true);
        GameObject& own = apart.GetScene().CreateObject("hole");
        // The box centre becomes the position of the object itself, which is why the lone collider
        // needs no centre of its own.
        own.GetTransform().SetPosition(holes.GetTransform().TransformPoint(centre));
        own.GetTransform().SetRotation(holes.GetTransform().Rotation());
        BoxCollider& alone = own.AddComponent<BoxCollider>();
        alone.SetSize(size);
        alone.SetIsTrigger(true);
        for (int c = 0; c < 8; ++c) {
            // The three low bits of c choose the signs: c = 5 is binary 101 and gives (0.5, -0.5,
            // 0.5).
            const Vector3 corner(c & 1 ? 0.5f : -0.5f, c & 2 ? 0.5f : -0.5f, c & 4 ? 0.5f : -0.5f);
            corners.push_back(
                own.GetTransform().TransformPoint(Vector3(corner.x * size.x, corner.y * size.y, corner.z * size.z)));
        }
    }
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coord(-8.0f, 8.0f), nudge(-0.05f, 0.05f);
    int hits = 0;
    // Four rays for each of the 48 corners, 192 in all.
    for (size_t i = 0; i < corners.size() * 4; ++i) {
        const Vector3 origin(coord(random), coord(random) * 0.3f + 1.0f, coord(random));
        // A nudge of up to 0.05 on each axis sends the ray just past a corner or just into it,
        // where a wrong choice of box would show first.
        const Vector3 aim = corners[i % corners.size()] + Vector3(nudge(random), nudge(random), nudge(random));
        RaycastHit a, b;
        // The direction is left unnormalised, so the reach of 30 must count in world units and the
        // ray may go on beyond the corner.
        const bool hitShared = PhysicsWorld::Of(shared).Raycast(origin, aim - origin, a, 30);
        ASSERT_EQ(hitShared, PhysicsWorld::Of(apart).Raycast(origin, aim - origin, b, 30)) << "ray " << i;
        if (hitShared) {
            EXPECT_NEAR(a.distance, b.distance, 1e-3f) << "ray " << i;
            // The dot product of two unit normals is 1 only when they agree, so this also catches
            // a hit at the right distance on the wrong face.
            EXPECT_NEAR(Vector3::Dot(a.normal, b.normal), 1.0f, 1e-4f) << "ray " << i;
            ++hits;
        }
    }
    EXPECT_GT(hits, 50);
}

// A bundle of rays asked at once answers as the rays cast one by one with RaycastAll: any hit on an object other
// than the one left out, over a mesh with a gap, balls, a compound of boxes, a trigger and an object on another
// layer, with bundles that reach nothing, start inside a shape or only graze one.
TEST(Raycast, AnyOfManyRaysAnswersAsTheRaysCastOneByOne) {
    Engine engine(QuietPhysicsConfig());
    PhysicsWorld::Of(engine).SetGravity(Vector3::Zero());
    Scene& scene = engine.GetScene();
    // A floor of two triangles with a gap between them.
    auto floor = std::make_shared<Mesh>();
    floor->vertices = {{-6, 0, -6}, {6, 0, -6}, {-6, 0, 6}, {6, 0, 6}, {-6, 0, 0.5f}, {6, 0, 0.5f}};
    // The first two triangles fill z from -6 to 0.5. The third leaves an open wedge beside them
    // that widens from nothing at x = -6 to 5.5 at x = 6.
    floor->indices = {0, 4, 1, 4, 5, 1, 2, 3, 4};
    GameObject& ground = scene.CreateObject("ground");
    ground.AddComponent<MeshCollider>().SetMesh(floor);
    GameObject& self = MakeBall(engine, "self", {0, 0.5f, 0});
    GameObject& other = MakeBall(engine, "other", {2, 0.5f, 1});
    // Radius 0.7 at height 0.5 reaches 0.2 into the floor, so short rays can start inside both the
    // ball and the ground's outline.
    other.GetTransform().SetLocalScale({1.4f, 1.4f, 1.4f});
    GameObject& boxes = scene.CreateObject("boxes");
    boxes.GetTransform().SetPosition({-2, 1, -2});
    boxes.GetTransform().SetEulerAngles({0, 25, 0});
    for (int i = 0; i < 3; ++i) {
        BoxCollider& box = boxes.AddComponent<BoxCollider>();
        box.SetCenter({float(i) * 1.5f, 0, 0});
        box.SetSize({1, 0.6f, 1});
    }
    GameObject& zone = scene.CreateObject("zone");
    zone.GetTransform().SetPosition({1, 1, -3});
    BoxCollider& trigger = zone.AddComponent<BoxCollider>();
    trigger.SetSize({2, 2, 2});
    trigger.SetIsTrigger(true);
    GameObject& layered = scene.CreateObject("layered");
    layered.SetLayer(4);
    layered.GetTransform().SetPosition({-3, 0.5f, 3});
    layered.AddComponent<SphereCollider>().SetRadius(0.6f);
    // This step may push the overlapping ball. All rays come after it and no further frame runs,
    // so both queries see the same state.
    engine.Frame(0.02);

    PhysicsWorld& physics = PhysicsWorld::Of(engine);
    const GameObject* ignores[] = {nullptr, &self, &ground, &other};
    // All layers, all but the layered ball's, and only that one.
    const int masks[] = {~0, ~(1 << 4), 1 << 4};
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coord(-5.0f, 5.0f), unit(-1.0f, 1.0f), length(0.1f, 4.0f);
    int hits = 0, misses = 0;
    for (int i = 0; i < 2000; ++i) {
        // Five feet around a centre, as a ball asks for the ground under it, or spread wider.
        const Vector3 centre(coord(random), coord(random) * 0.3f + 1.0f, coord(random));
        const float spread = i % 3 == 0 ? 2.0f : 0.2f;
        std::vector<Vector3> origins;
        for (int f = 0; f < 5; ++f) {
            origins.push_back(centre + Vector3(unit(random), unit(random) * 0.2f, unit(random)) * spread);
        }
        // One bundle in four goes in a random direction; the others go straight down. All five
        // rays of a bundle share it.
        const Vector3 direction = i % 4 == 0 ? Vector3(unit(random), unit(random), unit(random)) : Vector3::Down();
        const float reach = length(random);
        const bool triggers = i % 2 == 0;
        // The choices repeat every 12 bundles, so each mask meets each ignored object. Bundle 7
        // takes the mask without layer 4, ignores the ground and leaves triggers out.
        const int mask = masks[i % 3];
        const GameObject* ignore = ignores[(i / 3) % 4];
        bool expected = false;
        for (const Vector3& origin : origins) {
            // RaycastAll is needed here: the nearest hit may be the ignored object while another
            // one behind it still counts.
            for (const RaycastHit& hit : physics.RaycastAll(origin, direction, reach, mask, triggers)) {
                // With a null ignore any hit on an object counts.
                expected = expected || hit.gameObject != ignore;
            }
        }
        ASSERT_EQ(physics.RaycastAny(origins, direction, reach, mask, triggers, ignore), expected)
            << "bundle " << i << " centre " << centre.x << "," << centre.y << "," << centre.z;
        (expected ? hits : misses)++;
    }
    // Both answers have to be frequent, or a query that always gives the same one could nearly
    // pass.
    EXPECT_GT(hits, 300);
    EXPECT_GT(misses, 300);
    // A bundle with no rays hits nothing.
    EXPECT_FALSE(physics.RaycastAny({}, Vector3::Down(), 5));
    const Vector3 above[] = {{3, 2, -3}};
    // The point is 2 m over the solid part of the floor, so the misses in the next two calls come
    // from the zero direction and the zero reach alone.
    EXPECT_TRUE(physics.RaycastAny(above, Vector3::Down(), 5));
    EXPECT_FALSE(physics.RaycastAny(above, Vector3::Zero(), 5));
    EXPECT_FALSE(physics.RaycastAny(above, Vector3::Down(), 0));
}
