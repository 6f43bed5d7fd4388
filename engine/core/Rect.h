/*
 * Stores a rectangle as corner plus size and derives its other points on demand, so moving x or y
 * moves the whole rectangle.
 */
#pragma once

#include "engine/core/Vector2.h"

namespace engine {

// Axis-aligned rectangle: x, y is the lower-left corner.
class Rect {
public:
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}

    Vector2 Min() const { return {x, y}; }
    Vector2 Max() const { return {x + width, y + height}; }
    Vector2 Size() const { return {width, height}; }
    Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Edges count as inside, so a point on the border between two touching rectangles is in both.
    bool Contains(const Vector2& p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    bool operator==(const Rect& o) const { return Min() == o.Min() && Size() == o.Size(); }
};

} // namespace engine
