#include "engine/frontend/desktop/Mat4.h"

#include <gtest/gtest.h>

using engine::desktop::Mat4;
using engine::desktop::Vec3f;

// The camera looks along +z from behind and above: world +x must land on the right of the screen,
// world +y toward its top, and nearer points nearer in depth.
TEST(Mat4, LeftHandedCameraKeepsRightAndUp) {
    const Mat4 view = Mat4::LookAt({0, 10, -10}, {0, 0, 0}, {0, 1, 0});
    const Mat4 vp = Mat4::Perspective(1.0f, 16.0f / 9.0f, 0.1f, 100) * view;
    float x, y, z, x2, y2, z2;
    ASSERT_TRUE(vp.Project({0, 0, 0}, &x, &y, &z));
    EXPECT_NEAR(x, 0, 1e-5);
    EXPECT_NEAR(y, 0, 1e-5);
    ASSERT_TRUE(vp.Project({1, 0, 0}, &x2, &y2, &z2));
    EXPECT_GT(x2, 0.01f);
    ASSERT_TRUE(vp.Project({0, 1, 0}, &x2, &y2, &z2));
    EXPECT_GT(y2, 0.01f);
    ASSERT_TRUE(vp.Project({0, 0, -3}, &x2, &y2, &z2));
    EXPECT_LT(z2, z);
    EXPECT_FALSE(vp.Project({0, 12, -12}, &x2, &y2, &z2)); // behind the eye
}

TEST(Mat4, TrsThenNormalMatrixUndoesScale) {
    const float quarterTurnY[4] = {0, 0.70710678f, 0, 0.70710678f};
    const Mat4 m = Mat4::Trs({1, 2, 3}, quarterTurnY, {2, 2, 2});
    const Vec3f p = m.TransformPoint({1, 0, 0});
    // A quarter turn about y takes +x to -z; scale 2, then the translation.
    EXPECT_NEAR(p.x, 1, 1e-5);
    EXPECT_NEAR(p.y, 2, 1e-5);
    EXPECT_NEAR(p.z, 1, 1e-5);
    const Mat4 squash = Mat4::Scale({1, 0.5f, 1});
    const Vec3f n = squash.NormalMatrix().TransformDirection({0, 1, 0});
    EXPECT_NEAR(n.y, 2, 1e-5); // normals stretch where the surface squashes
}
