#pragma once

namespace engine::desktop {

struct Vec3f {
    float x = 0, y = 0, z = 0;
};

// Column-major 4x4 matrix, as OpenGL takes it.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& At(int row, int col) { return m[col * 4 + row]; }
    float At(int row, int col) const { return m[col * 4 + row]; }

    static Mat4 Identity() { return Mat4{}; }
    static Mat4 Perspective(float verticalFovRadians, float aspect, float nearPlane, float farPlane);
    // View matrix of a left-handed world (x right, y up, z forward) into GL's eye space.
    static Mat4 LookAt(Vec3f eye, Vec3f target, Vec3f up);
    // Translation * rotation (unit quaternion x, y, z, w) * scale.
    static Mat4 Trs(Vec3f position, const float rotation[4], Vec3f scale);
    static Mat4 Translation(Vec3f position);
    static Mat4 Scale(Vec3f scale);

    Mat4 operator*(const Mat4& o) const;
    Vec3f TransformPoint(Vec3f p) const;
    Vec3f TransformDirection(Vec3f d) const;
    // x, y, z in clip space divided by w; false when the point is behind the eye.
    bool Project(Vec3f p, float* ndcX, float* ndcY, float* ndcZ) const;
    // Inverse-transpose of the upper 3x3, for normals under non-uniform scale.
    Mat4 NormalMatrix() const;
};

} // namespace engine::desktop
