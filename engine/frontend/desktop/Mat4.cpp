/*
 * Builds and applies transforms for column vectors, so in a product the right-hand matrix acts
 * first and a view-projection is Perspective times LookAt. A new Mat4 is the identity, and most
 * builders write just the cells that differ. LookAt turns the left-handed world into an eye space
 * where visible points have negative z, which is what Perspective expects, so the two belong
 * together. Project divides by w, while TransformPoint ignores the bottom row and suits affine
 * matrices.
 */
#include "engine/frontend/desktop/Mat4.h"

#include <cmath>

namespace engine::desktop {

// Maps eye-space z from -n to -1 and from -f to 1. With n = 1 and f = 3 the third row holds -2 and
// -3: z = -1 gives -1 over w = 1, and z = -3 gives 3 over w = 3. The two planes must differ.
Mat4 Mat4::Perspective(float fov, float aspect, float n, float f) {
    Mat4 r;
    const float t = 1.0f / std::tan(fov * 0.5f);
    for (float& v : r.m)
        v = 0;
    // A zero or negative aspect counts as 1, which avoids a division by zero.
    r.At(0, 0) = t / (aspect > 0 ? aspect : 1.0f);
    r.At(1, 1) = t;
    r.At(2, 2) = (f + n) / (n - f);
    r.At(2, 3) = 2 * f * n / (n - f);
    r.At(3, 2) = -1;
    return r;
}

static Vec3f Sub(Vec3f a, Vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
static Vec3f Cross(Vec3f a, Vec3f b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
static float Dot(Vec3f a, Vec3f b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
static Vec3f Normalize(Vec3f v) {
    const float l = std::sqrt(Dot(v, v));
    // A vector too short to have a direction becomes zero, and LookAt relies on that to notice
    // parallel inputs.
    if (l < 1e-6f) return {0, 0, 0};
    return {v.x / l, v.y / l, v.z / l};
}

// The eye and the target must differ, or there is no forward direction and the rotation rows
// become zero.
Mat4 Mat4::LookAt(Vec3f eye, Vec3f target, Vec3f up) {
    const Vec3f f = Normalize(Sub(target, eye));
    // The world is left-handed (x right, y up, z forward): right = up x forward.
    Vec3f s = Normalize(Cross(up, f));
    // Here s is either of unit length or zero, so 0.5 tells the two apart. With f = (0, -1, 0) and
    // up along y, the fallback gives s = (1, 0, 0), and world z then points up on the screen.
    if (Dot(s, s) < 0.5f) s = Normalize(Cross(Vec3f{0, 0, 1}, f)); // looking straight down
    const Vec3f u = Cross(f, s);
    Mat4 r;
    r.At(0, 0) = s.x;
    r.At(0, 1) = s.y;
    r.At(0, 2) = s.z;
    // The last column moves the eye to the origin of eye space.
    r.At(0, 3) = -Dot(s, eye);
    r.At(1, 0) = u.x;
    r.At(1, 1) = u.y;
    r.At(1, 2) = u.z;
    r.At(1, 3) = -Dot(u, eye);
    // Negating forward changes the handedness, so triangle winding in eye space is the reverse of
    // that in the world.
    r.At(2, 0) = -f.x;
    r.At(2, 1) = -f.y;
    r.At(2, 2) = -f.z;
    r.At(2, 3) = Dot(f, eye);
    return r;
}

// The quaternion must have unit length, as it is not normalised here. Each column is a rotated
// axis times its own scale, so scaling happens before rotation. The quaternion (0, 0.7071, 0,
// 0.7071), a quarter turn about y, sends z to x.
Mat4 Mat4::Trs(Vec3f p, const float q[4], Vec3f s) {
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    Mat4 r;
    r.At(0, 0) = (1 - 2 * (y * y + z * z)) * s.x;
    r.At(1, 0) = (2 * (x * y + z * w)) * s.x;
    r.At(2, 0) = (2 * (x * z - y * w)) * s.x;
    r.At(0, 1) = (2 * (x * y - z * w)) * s.y;
    r.At(1, 1) = (1 - 2 * (x * x + z * z)) * s.y;
    r.At(2, 1) = (2 * (y * z + x * w)) * s.y;
    r.At(0, 2) = (2 * (x * z + y * w)) * s.z;
    r.At(1, 2) = (2 * (y * z - x * w)) * s.z;
    r.At(2, 2) = (1 - 2 * (x * x + y * y)) * s.z;
    r.At(0, 3) = p.x;
    r.At(1, 3) = p.y;
    r.At(2, 3) = p.z;
    return r;
}

Mat4 Mat4::Translation(Vec3f p) {
    Mat4 r;
    r.At(0, 3) = p.x;
    r.At(1, 3) = p.y;
    r.At(2, 3) = p.z;
    return r;
}

Mat4 Mat4::Scale(Vec3f s) {
    Mat4 r;
    r.At(0, 0) = s.x;
    r.At(1, 1) = s.y;
    r.At(2, 2) = s.z;
    return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float v = 0;
            for (int k = 0; k < 4; ++k)
                v += At(row, k) * o.At(k, col);
            r.At(row, col) = v;
        }
    }
    return r;
}

Vec3f Mat4::TransformPoint(Vec3f p) const {
    return {At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3),
            At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3),
            At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3)};
}

// Leaves out the translation but keeps the scale, so a unit direction may come back with another
// length.
Vec3f Mat4::TransformDirection(Vec3f d) const {
    return {At(0, 0) * d.x + At(0, 1) * d.y + At(0, 2) * d.z, At(1, 0) * d.x + At(1, 1) * d.y + At(1, 2) * d.z,
            At(2, 0) * d.x + At(2, 1) * d.y + At(2, 2) * d.z};
}

bool Mat4::Project(Vec3f p, float* nx, float* ny, float* nz) const {
    const float x = At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3);
    const float y = At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3);
    const float z = At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3);
    const float w = At(3, 0) * p.x + At(3, 1) * p.y + At(3, 2) * p.z + At(3, 3);
    // On false the outputs are left as they were. On true they may still lie outside -1 to 1, when
    // the point is off the screen.
    if (w <= 1e-5f) return false;
    *nx = x / w;
    *ny = y / w;
    *nz = z / w;
    return true;
}

// For a scale of (2, 1, 1) the determinant is 2 and the diagonal becomes (0.5, 1, 1). Normals
// therefore change length and need normalising afterwards.
Mat4 Mat4::NormalMatrix() const {
    const float a = At(0, 0), b = At(0, 1), c = At(0, 2);
    const float d = At(1, 0), e = At(1, 1), f = At(1, 2);
    const float g = At(2, 0), h = At(2, 1), i = At(2, 2);
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    Mat4 r;
    // A flattened model, with a zero scale on one axis, has no inverse and gets the identity.
    if (std::fabs(det) < 1e-12f) return r;
    const float inv = 1.0f / det;
    // inverse transpose = cofactor matrix / det
    r.At(0, 0) = A * inv;
    r.At(0, 1) = B * inv;
    r.At(0, 2) = C * inv;
    r.At(1, 0) = -(b * i - c * h) * inv;
    r.At(1, 1) = (a * i - c * g) * inv;
    r.At(1, 2) = -(a * h - b * g) * inv;
    r.At(2, 0) = (b * f - c * e) * inv;
    r.At(2, 1) = -(a * f - c * d) * inv;
    r.At(2, 2) = (a * e - b * d) * inv;
    return r;
}

} // namespace engine::desktop
