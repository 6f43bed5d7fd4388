/*
 * Represents 3D rotations as four floats and converts them to and from axis-angle, Euler angles,
 * look directions and basis vectors. Euler and LookRotation are built from smaller steps: the
 * first multiplies three AngleAxis results, the second sets up perpendicular axes for FromBasis.
 * Since q and -q are the same rotation, the comparing and blending code either takes the absolute
 * dot product or flips one input. Degenerate input such as a zero axis or a near-zero length falls
 * back to the identity instead of dividing by zero. Angles are degrees at the interface and
 * radians only inside.
 */
#pragma once

#include "engine/core/Vector3.h"

namespace engine {

// Unit quaternion rotations. Euler angles are degrees applied z, then x, then y.
class Quaternion {
public:
    // For a unit quaternion x, y, z are the rotation axis scaled by the sine of half the angle,
    // and w is the cosine of half the angle. The defaults are therefore the identity.
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    // Stores the values as given, without normalising. Code that passes a raw blend, as Lerp and
    // FromToRotation do, has to call Normalized itself.
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    // Hamilton product. Order matters: (a * b) applied to a vector rotates by b first and then by
    // a.
    Quaternion operator*(const Quaternion& o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
                w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    // Rotates with two cross products instead of building a matrix, which is correct only for unit
    // length. With q = (0, 0.7071, 0, 0.7071) and v = (1, 0, 0), t is (0, 0, -1.4142), t * w is
    // (0, 0, -1), the last cross is (-1, 0, 0), and the sum is (0, 0, -1).
    Vector3 operator*(const Vector3& v) const {
        const Vector3 u(x, y, z);
        const Vector3 t = Vector3::Cross(u, v) * 2.0f;
        return v + t * w + Vector3::Cross(u, t);
    }
    // Same rotation (q and -q included) within a small tolerance.
    bool operator==(const Quaternion& o) const { return std::fabs(Dot(*this, o)) > 1.0f - 1e-6f; }
    bool operator!=(const Quaternion& o) const { return !(*this == o); }

    static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

    Quaternion Normalized() const {
        const float m = std::sqrt(Dot(*this, *this));
        if (m < 1e-6f) {
            return Identity();
        }
        return {x / m, y / m, z / m, w / m};
    }
    // Conjugate divided by the squared length, so it also inverts a quaternion that is not unit
    // length. The limit 1e-12 is the square of the 1e-6 length limit in Normalized.
    Quaternion Inverse() const {
        const float n = Dot(*this, *this);
        if (n < 1e-12f) {
            return Identity();
        }
        return {-x / n, -y / n, -z / n, w / n};
    }

    static Quaternion AngleAxis(float degrees, const Vector3& axis) {
        const Vector3 a = axis.Normalized();
        if (a.SqrMagnitude() == 0.0f) {
            return Identity();
        }
        // A quaternion stores half the angle, because the vector product applies it twice: 90
        // degrees gives sin and cos of 45 degrees.
        const float h = degrees * Mathf::Deg2Rad * 0.5f;
        const float s = std::sin(h);
        return {a.x * s, a.y * s, a.z * s, std::cos(h)};
    }
    // The rightmost factor acts first, which gives the z, x, y order. EulerAngles undoes exactly
    // this order, so the two must change together.
    static Quaternion Euler(float ex, float ey, float ez) {
        return AngleAxis(ey, Vector3::Up()) * AngleAxis(ex, Vector3::Right()) * AngleAxis(ez, Vector3::Forward());
    }
    static Quaternion Euler(const Vector3& e) { return Euler(e.x, e.y, e.z); }

    // Angles in [0, 360).
    Vector3 EulerAngles() const {
        // Element of the rotation matrix equal to minus the sine of the x angle. Rounding can push
        // it slightly past 1, where asin would return NaN, hence the clamp.
        const float r12 = 2.0f * (y * z - w * x);
        const float sx = Mathf::Clamp(-r12, -1.0f, 1.0f);
        float ax, ay, az;
        // Gimbal lock, with x within about 0.26 degrees of straight up or down. There y and z turn
        // about the same axis and cannot be told apart, so z is set to 0 and y takes the whole
        // turn.
        if (std::fabs(sx) > 0.99999f) {
            ax = std::asin(sx);
            const float r20 = 2.0f * (x * z - w * y);
            const float r00 = 1.0f - 2.0f * (y * y + z * z);
            ay = std::atan2(-r20, r00);
            az = 0.0f;
        } else {
            ax = std::asin(sx);
            ay = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
            az = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
        }
        return {Wrap(ax * Mathf::Rad2Deg), Wrap(ay * Mathf::Rad2Deg), Wrap(az * Mathf::Rad2Deg)};
    }

    // The rotation whose forward axis is `forward` and whose up axis leans toward `up`.
    // A zero forward gives the identity.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::Up()) {
        const Vector3 f = forward.Normalized();
        if (f.SqrMagnitude() == 0.0f) {
            return Identity();
        }
        Vector3 r = Vector3::Cross(up, f).Normalized();
        if (r.SqrMagnitude() == 0.0f) {
            // Forward parallel to up: any right axis perpendicular to forward will do.
            r = Vector3::Cross(std::fabs(f.x) < 0.9f ? Vector3::Right() : Vector3::Forward(), f);
            // Leaves the helper axis minus its part along f. For f = (0, 1, 0) the helper is (1,
            // 0, 0), the first cross gives (0, 0, 1) and this one gives (1, 0, 0).
            r = Vector3::Cross(f, r).Normalized();
        }
        // Already unit length, since f and r are perpendicular unit vectors.
        const Vector3 u = Vector3::Cross(f, r);
        return FromBasis(r, u, f);
    }

    // Spherical interpolation along the shorter arc; the factor is clamped to [0, 1].
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
        return SlerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    // A factor outside 0 to 1 carries on past the ends of the arc. For unit inputs with a dot of
    // 0.5, theta is 60 degrees, and t = 0.5 weights both by sin 30 / sin 60, about 0.577.
    static Quaternion SlerpUnclamped(const Quaternion& a, Quaternion b, float t) {
        float d = Dot(a, b);
        // A negative dot means b lies on the far side. Negating it keeps the rotation but takes
        // the shorter way round.
        if (d < 0.0f) {
            b = {-b.x, -b.y, -b.z, -b.w};
            d = -d;
        }
        // Below about 1.8 degrees of theta the division by sin(theta) loses precision and ends in
        // 0 / 0, so a normalised straight blend is used.
        if (d > 0.9995f) {
            return Quaternion(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                              a.w + (b.w - a.w) * t)
                .Normalized();
        }
        const float theta = std::acos(Mathf::Clamp(d, -1.0f, 1.0f));
        const float s = std::sin(theta);
        const float wa = std::sin((1.0f - t) * theta) / s;
        const float wb = std::sin(t * theta) / s;
        return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
    }
    // Normalised linear interpolation; the factor is clamped to [0, 1].
    static Quaternion Lerp(const Quaternion& a, Quaternion b, float t) {
        t = Mathf::Clamp01(t);
        if (Dot(a, b) < 0.0f) {
            b = {-b.x, -b.y, -b.z, -b.w};
        }
        return Quaternion(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t)
            .Normalized();
    }
    // Angle in degrees between two rotations.
    static float Angle(const Quaternion& a, const Quaternion& b) {
        const float d = std::fmin(std::fabs(Dot(a, b)), 1.0f);
        // The rotation angle is twice the angle between the quaternions. Differences under about
        // 0.16 degrees count as 0, which RotateTowards relies on.
        return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
    }
    // Turns by at most maxDegrees without overshooting: 90 degrees apart with a limit of 30 gives
    // a factor of 1/3. A zero angle returns the target itself and avoids the division.
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
        const float angle = Angle(from, to);
        if (angle == 0.0f) {
            return to;
        }
        return SlerpUnclamped(from, to, std::fmin(1.0f, maxDegrees / angle));
    }
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
        const Vector3 a = from.Normalized();
        const Vector3 b = to.Normalized();
        const float d = Vector3::Dot(a, b);
        if (d > 1.0f - 1e-6f) {
            return Identity();
        }
        // Opposite directions: the cross product and 1 + d both vanish, so any axis perpendicular
        // to a serves for the half turn. The second choice covers a lying along the right axis.
        if (d < -1.0f + 1e-6f) {
            Vector3 axis = Vector3::Cross(Vector3::Right(), a);
            if (axis.SqrMagnitude() < 1e-6f) {
                axis = Vector3::Cross(Vector3::Up(), a);
            }
            return AngleAxis(180.0f, axis);
        }
        const Vector3 c = Vector3::Cross(a, b);
        // (cross, 1 + dot) points along the half-angle quaternion, so normalising replaces any
        // trigonometry. From (1, 0, 0) to (0, 1, 0) it is (0, 0, 1, 1) before normalising, a 90
        // degree turn about z.
        return Quaternion(c.x, c.y, c.z, 1.0f + d).Normalized();
    }

private:
    // fmod keeps the sign, so -90 becomes 270. A tiny negative value plus 360 can round to exactly
    // 360, which the last line turns into 0.
    static float Wrap(float degrees) {
        float d = std::fmod(degrees, 360.0f);
        if (d < 0.0f) {
            d += 360.0f;
        }
        return d >= 360.0f ? 0.0f : d;
    }
    // Columns of the rotation matrix to a quaternion.
    static Quaternion FromBasis(const Vector3& r, const Vector3& u, const Vector3& f) {
        const float m00 = r.x, m01 = u.x, m02 = f.x;
        const float m10 = r.y, m11 = u.y, m12 = f.y;
        const float m20 = r.z, m21 = u.z, m22 = f.z;
        const float trace = m00 + m11 + m22;
        Quaternion q;
        // Each branch divides by four times one component, chosen so that it is not near zero. The
        // identity has trace 3, so s = 4 and w = 1; a half turn about x has trace -1, takes the
        // next branch with s = 4, and gives x = 1.
        if (trace > 0.0f) {
            const float s = std::sqrt(trace + 1.0f) * 2.0f;
            q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
        } else if (m00 > m11 && m00 > m22) {
            const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
            q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
        } else if (m11 > m22) {
            const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
            q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
        } else {
            const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
            q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
        }
        return q.Normalized();
    }
};

} // namespace engine
