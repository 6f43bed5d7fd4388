#pragma once

#include "engine/core/Component.h"
#include "engine/core/Rect.h"
#include "engine/core/Vector2.h"

namespace engine {

class Canvas;

// A UI layout rectangle, placed in its parent's rectangle by anchors (fractions of the parent),
// a pivot (fraction of its own size), an anchored position (pivot relative to the anchor point)
// and a size delta (size beyond the anchors' span). Units are canvas units; y points up.
class RectTransform : public Component {
public:
    enum class Axis { Horizontal, Vertical };

    Vector2 AnchorMin() const { return _anchorMin; }
    void SetAnchorMin(const Vector2& v) { _anchorMin = v; }
    Vector2 AnchorMax() const { return _anchorMax; }
    void SetAnchorMax(const Vector2& v) { _anchorMax = v; }
    void SetAnchors(const Vector2& min, const Vector2& max) {
        _anchorMin = min;
        _anchorMax = max;
    }
    Vector2 Pivot() const { return _pivot; }
    void SetPivot(const Vector2& v) { _pivot = v; }
    Vector2 AnchoredPosition() const { return _anchoredPosition; }
    void SetAnchoredPosition(const Vector2& v) { _anchoredPosition = v; }
    Vector2 SizeDelta() const { return _sizeDelta; }
    void SetSizeDelta(const Vector2& v) { _sizeDelta = v; }

    // Lower-left corner relative to the lower-left anchor; setting it keeps the upper right.
    Vector2 OffsetMin() const;
    void SetOffsetMin(const Vector2& v);
    // Upper-right corner relative to the upper-right anchor; setting it keeps the lower left.
    Vector2 OffsetMax() const;
    void SetOffsetMax(const Vector2& v);
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Fill the parent: anchors 0..1, no offsets.
    void Stretch();

    // The rectangle relative to the pivot (x, y = -pivot x size).
    Rect GetRect() const;
    Rect GetRect(const Rect& parent) const { return PlaceIn(parent); }
    // Placed in the given parent rectangle (same units).
    Rect PlaceIn(const Rect& parent) const;
    // In the canvas's units from its lower-left corner (ignores scales and rotations).
    Rect CanvasRect() const;
    // In screen pixels for screen-space canvases, with the local scales of this object and its
    // ancestors applied about their pivots.
    Rect ScreenRect() const;

    RectTransform* ParentRect() const;
    // The nearest canvas up the hierarchy, this object included.
    Canvas* GetCanvas() const;

private:
    Vector2 _anchorMin{0.5f, 0.5f};
    Vector2 _anchorMax{0.5f, 0.5f};
    Vector2 _pivot{0.5f, 0.5f};
    Vector2 _anchoredPosition;
    Vector2 _sizeDelta{100.0f, 100.0f};
};

} // namespace engine
