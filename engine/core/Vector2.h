/*
 * Two-float value type whose lengths, distances and comparisons all rest on SqrMagnitude. The
 * plain operators return new vectors, the compound ones change the left side and return it for
 * chaining.
 */
#pragma once

#include "engine/core/Mathf.h"

namespace engine {

class Vector2 {
public:
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 Zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 One() { return {1.0f, 1.0f}; }

    Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    Vector2 operator-() const { return {-x, -y}; }
    Vector2 operator*(float s) const { return {x * s, y * s}; }
    // Nothing here tests for zero, so callers rule it out first, as Normalized and MoveTowards do
    // with the length.
    Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(const Vector2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2& operator-=(const Vector2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vector2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    // Equal when closer than 1e-5, so values that went through arithmetic still compare.
    bool operator==(const Vector2& o) const { return (*this - o).SqrMagnitude() < 1e-10f; }
    // Shares the tolerance of ==: vectors 0.000005 apart are not unequal.
    bool operator!=(const Vector2& o) const { return !(*this == o); }

    float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // Near-zero vectors normalise to zero.
    Vector2 Normalized() const {
        const float m = Magnitude();
        return m > 1e-5f ? *this / m : Zero();
    }

    static float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    static float Distance(const Vector2& a, const Vector2& b) { return (a - b).Magnitude(); }
    static Vector2 Scale(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
    // t is held to 0..1, so 1.5 ends at b; LerpUnclamped would go past it.
    static Vector2 Lerp(const Vector2& a, const Vector2& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) { return a + (b - a) * t; }
    static Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDelta) {
        const Vector2 d = target - current;
        const float m = d.Magnitude();
        // A step that would reach or pass the target returns it exactly. The zero test matters for
        // a negative maxDelta, where the first test fails at length 0 and the division below would
        // give NaN.
        if (m <= maxDelta || m == 0.0f) {
            return target;
        }
        // From (0, 0) towards (3, 4) with maxDelta 2: the length is 5, the unit step (0.6, 0.8),
        // the result (1.2, 1.6).
        return current + d / m * maxDelta;
    }
};

inline Vector2 operator*(float s, const Vector2& v) { return v * s; }

} // namespace engine
