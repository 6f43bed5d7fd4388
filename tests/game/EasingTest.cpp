/*
 * Checks the easing curves as plain functions of elapsed time, start value, total change and
 * duration, called as f(t, b, c, d). One table feeds the test of both ends, and smaller tables and
 * loops pin the shape between them: the middle, worked values, dips and overshoots. No state is
 * shared, so the tests can run in any order. A new curve belongs in CURVES, since the loop over
 * the ends sees only what is listed there.
 */
#include "game/Easing.h"

#include <gtest/gtest.h>

namespace game {
namespace {

struct Curve {
    // Printed on failure, but the first test also reads it: a name containing "Expo" gets the
    // looser tolerance, so renaming a row can change what it is held to.
    const char* name;
    EasingFunction f;
};

const Curve CURVES[] = {
    {"Linear", Linear::None},         {"BackIn", Back::In},       {"BackOut", Back::Out},
    {"BackInOut", Back::InOut},       {"BounceIn", Bounce::In},   {"BounceOut", Bounce::Out},
    {"BounceInOut", Bounce::InOut},   {"CircIn", Circ::In},       {"CircOut", Circ::Out},
    {"CircInOut", Circ::InOut},       {"CubicIn", Cubic::In},     {"CubicOut", Cubic::Out},
    {"CubicInOut", Cubic::InOut},     {"ElasticIn", Elastic::In}, {"ElasticOut", Elastic::Out},
    {"ElasticInOut", Elastic::InOut}, {"ExpoIn", Expo::In},       {"ExpoOut", Expo::Out},
    {"ExpoInOut", Expo::InOut},       {"QuadIn", Quad::In},       {"QuadOut", Quad::Out},
    {"QuadInOut", Quad::InOut},       {"QuartIn", Quart::In},     {"QuartOut", Quart::Out},
    {"QuartInOut", Quart::InOut},     {"QuintIn", Quint::In},     {"QuintOut", Quint::Out},
    {"QuintInOut", Quint::InOut},     {"SineIn", Sine::In},       {"SineOut", Sine::Out},
    {"SineInOut", Sine::InOut},
};

TEST(EasingTest, EveryCurveStartsAtBAndEndsAtBPlusC) {
    // A start other than 0 and a duration other than 1 expose a curve that drops b or does not
    // scale by d. With c = 3 the Expo tolerance is 0.003, just above 3/1024 = 0.00293.
    const float b = 2, c = 3, d = 0.8f;
    for (const Curve& curve : CURVES) {
        // Expo's In is exact at 0 and its Out at d; the other end is within 2^-10 of the change.
        const float tolerance = std::string(curve.name).find("Expo") != std::string::npos ? c / 1000 : 1e-4f;
        EXPECT_NEAR(curve.f(0, b, c, d), b, tolerance) << curve.name;
        EXPECT_NEAR(curve.f(d, b, c, d), b + c, tolerance) << curve.name;
    }
}

TEST(EasingTest, SymmetricInOutCurvesPassTheMiddleAtHalfTheChange) {
    const Curve symmetric[] = {{"Back", Back::InOut},   {"Bounce", Bounce::InOut}, {"Circ", Circ::InOut},
                               {"Cubic", Cubic::InOut}, {"Expo", Expo::InOut},     {"Quad", Quad::InOut},
                               {"Quart", Quart::InOut}, {"Quint", Quint::InOut},   {"Sine", Sine::InOut}};
    for (const Curve& curve : symmetric) {
        EXPECT_NEAR(curve.f(0.5f, 0, 1, 1), 0.5f, 1e-4f) << curve.name;
    }
}

TEST(EasingTest, KnownValues) {
    EXPECT_FLOAT_EQ(Linear::None(0.25f, 0, 1, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(Bounce::Out(1, 4, 6, 1), 10);
    // The bare power 2^-10 would leave 6/1024, about 0.0059, on top of the 4, more than
    // EXPECT_FLOAT_EQ accepts, so the start must be met exactly.
    EXPECT_FLOAT_EQ(Expo::In(0, 4, 6, 1), 4);
    EXPECT_FLOAT_EQ(Expo::Out(1, 4, 6, 1), 10);
    EXPECT_FLOAT_EQ(Elastic::In(0, 4, 6, 1), 4);
    EXPECT_FLOAT_EQ(Elastic::Out(1, 4, 6, 1), 10);
    EXPECT_FLOAT_EQ(Elastic::InOut(2, 4, 6, 2), 10);
    EXPECT_FLOAT_EQ(Quad::In(0.5f, 0, 1, 1), 0.25f);
    // Second half, mirrored from the end: 1 - 2 x 0.25 x 0.25 = 0.875.
    EXPECT_FLOAT_EQ(Quad::InOut(0.75f, 0, 1, 1), 0.875f);
    EXPECT_FLOAT_EQ(Cubic::Out(0.5f, 0, 1, 1), 0.875f);
    EXPECT_NEAR(Sine::Out(0.5f, 0, 1, 1), 0.70710677f, 1e-6f);
    // Second arc of the bounce: 7.5625 x (0.5 - 1.5/2.75)^2 + 0.75 = 0.015625 + 0.75.
    EXPECT_NEAR(Bounce::Out(0.5f, 0, 1, 1), 0.765625f, 1e-6f);
}

TEST(EasingTest, BackInDipsBelowTheStartBeforeRisingAndBackOutOvershoots) {
    float lowest = 0;
    // Stopping at 0.49 is enough: t^2 x (2.70158 t - 1.70158) is lowest near t = 0.42.
    for (int i = 1; i < 50; ++i) {
        lowest = std::min(lowest, Back::In(i / 100.0f, 0, 1, 1));
    }
    EXPECT_LT(lowest, -0.05f);
    EXPECT_NEAR(lowest, -0.1f, 0.01f) << "the classic overshoot dips about 10 %";
    EXPECT_GT(Back::Out(0.6f, 0, 1, 1), 1.0f);
}

TEST(EasingTest, ElasticOvershootsWithAmplitudeOfTheChange) {
    float highest = 0;
    for (int i = 1; i < 100; ++i) {
        highest = std::max(highest, Elastic::Out(i / 100.0f, 0, 1, 1));
    }
    // The first peak lies near t = 0.135 at about 1.37.
    EXPECT_GT(highest, 1.3f);
    EXPECT_LT(highest, 1.5f);
}

TEST(EasingTest, InOutConstantsThatTheEndsAndTheMiddleCannotSee) {
    struct Row {
        const char* name;
        EasingFunction f;
        float t;
        float expected;
    };
    // Worked from the published equations: Back in-out overshoots with 1.70158 x 1.525 (1.70158 alone gives
    // -0.0439 at a quarter), Elastic in-out swings with a period of 0.45 d (0.3 d gives -0.0078 there).
    const Row rows[] = {
        {"BackInOut", Back::InOut, 0.25f, -0.09968184f},      {"BackInOut", Back::InOut, 0.4f, 0.08992579f},
        {"BackInOut", Back::InOut, 0.75f, 1.09968184f},       {"ElasticInOut", Elastic::InOut, 0.25f, 0.01196944f},
        {"ElasticInOut", Elastic::InOut, 0.4f, -0.11746158f}, {"ElasticInOut", Elastic::InOut, 0.75f, 0.98803056f},
    };
    for (const Row& row : rows) {
        EXPECT_NEAR(row.f(row.t, 0, 1, 1), row.expected, 1e-5f) << row.name << " at " << row.t;
    }
}

} // namespace
} // namespace game
