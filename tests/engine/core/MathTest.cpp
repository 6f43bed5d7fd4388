/*
 * Checks the math types and the seeded random generator against fixed expected values.
 * Interpolation, normalising and rotation are called directly with small inputs whose results can
 * be worked out by hand, and rotations are compared mostly by where they send the forward axis.
 * The tests share no state, so each can run alone.
 */
#include <gtest/gtest.h>

#include "engine/core/Color.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Random.h"
#include "engine/core/Vector3.h"

using namespace engine;

TEST(Math, InterpolationFactorsAreClamped) {
    const Vector3 a(0, 0, 0), b(10, 0, 0);
    EXPECT_EQ(Vector3::Lerp(a, b, -1.0f), a);
    EXPECT_EQ(Vector3::Lerp(a, b, 2.0f), b);
    EXPECT_EQ(Vector3::Lerp(a, b, 0.25f), Vector3(2.5f, 0, 0));
    // Without the clamp the factor extrapolates: 0 + 2 * (10 - 0) = 20, twice as far as b.
    EXPECT_EQ(Vector3::LerpUnclamped(a, b, 2.0f), Vector3(20, 0, 0));
    EXPECT_FLOAT_EQ(Mathf::Lerp(1.0f, 3.0f, 5.0f), 3.0f);
    EXPECT_EQ(Color::Lerp(Color::Black(), Color::White(), 3.0f), Color::White());

    const Quaternion q0 = Quaternion::Identity();
    const Quaternion q1 = Quaternion::Euler(0, 90, 0);
    EXPECT_EQ(Quaternion::Slerp(q0, q1, 7.0f), q1);
    EXPECT_EQ(Quaternion::Slerp(q0, q1, -7.0f), q0);
    EXPECT_NEAR(Quaternion::Angle(q0, Quaternion::Slerp(q0, q1, 0.5f)), 45.0f, 1e-3f);
}

TEST(Math, DegenerateInputsGiveNeutralResults) {
    EXPECT_EQ(Quaternion::LookRotation(Vector3::Zero()), Quaternion::Identity());
    // This length is not zero but too small to give a direction, so the result is zero instead of
    // a unit vector along x.
    EXPECT_EQ(Vector3(1e-7f, 0, 0).Normalized(), Vector3::Zero());
    EXPECT_EQ(Vector3(0, 0, 0).Normalized(), Vector3::Zero());
    EXPECT_NEAR(Vector3(3, 4, 0).Normalized().Magnitude(), 1.0f, 1e-6f);
    // Looking straight up still gives a valid rotation with that forward.
    const Quaternion up = Quaternion::LookRotation(Vector3::Up());
    EXPECT_EQ(up * Vector3::Forward(), Vector3::Up());
}

TEST(Math, RotationsFollowTheLeftHandedYUpConvention) {
    struct Case {
        Vector3 euler;
        Vector3 forward; // where +z goes
    };
    const Case cases[] = {
        {{0, 90, 0}, {1, 0, 0}}, // turning right about up
        {{0, -90, 0}, {-1, 0, 0}},
        {{-90, 0, 0}, {0, 1, 0}}, // pitching up
        {{0, 180, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        const Quaternion q = Quaternion::Euler(c.euler);
        const Vector3 f = q * Vector3::Forward();
        EXPECT_NEAR(f.x, c.forward.x, 1e-5f);
        EXPECT_NEAR(f.y, c.forward.y, 1e-5f);
        EXPECT_NEAR(f.z, c.forward.z, 1e-5f);
        // LookRotation along that forward gives the same rotation.
        EXPECT_EQ(Quaternion::LookRotation(f) * Vector3::Forward(), f);
        // Euler angles round-trip.
        EXPECT_EQ(Quaternion::Euler(q.EulerAngles()), q);
    }
    // Three different angles at once show that EulerAngles undoes the axis order Euler applies;
    // the cases above turn about one axis each and cannot show it.
    const Vector3 e = Quaternion::Euler(10, 20, 30).EulerAngles();
    EXPECT_NEAR(e.x, 10, 1e-3f);
    EXPECT_NEAR(e.y, 20, 1e-3f);
    EXPECT_NEAR(e.z, 30, 1e-3f);
}

TEST(Random, RangesAndSeeds) {
    Random r(42);
    bool sawMin = false;
    for (int i = 0; i < 5000; ++i) {
        const int v = r.Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3); // max excluded
        sawMin = sawMin || v == 0;
        const float f = r.Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_TRUE(sawMin);
    // An empty or reversed integer range gives its first argument, and -3 to -2 holds only -3
    // because the max is excluded.
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(7, 2), 7);
    EXPECT_EQ(r.Range(-3, -2), -3);
    EXPECT_FLOAT_EQ(r.Range(2.0f, 2.0f), 2.0f);

    Random a(7), b(7), c(8);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const int x = a.Range(0, 1000);
        EXPECT_EQ(x, b.Range(0, 1000));
        // Once a difference is found the short circuit stops drawing from c; a and b still draw in
        // step for all 100 rounds.
        differs = differs || x != c.Range(0, 1000);
    }
    EXPECT_TRUE(differs);
}
