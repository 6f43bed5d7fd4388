/*
 * Turns anchors, pivot, position and size delta into actual rectangles. Place recurses up to the
 * root canvas and, on the way back down, puts each rectangle inside its parent's with PlaceIn;
 * CanvasRect and ScreenRect differ just in whether scales are applied. Nothing is cached, so each
 * query repeats the walk and reflects the current state of the ancestors.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {

Vector2 Mul(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }

struct Placed {
    Rect rect;     // in the output space
    Vector2 scale; // output units per canvas unit inside this rectangle
};

// Walks up to the root canvas; `screen` applies the canvas scale factor and local scales.
Placed Place(const RectTransform& rt, bool screen) {
    const Canvas* canvas = rt.GetGameObject().GetComponent<Canvas>();
    // A nested canvas fails this test and is placed like an ordinary rectangle.
    if (canvas != nullptr && canvas->IsRootCanvas()) {
        if (canvas->IsScreenSpace()) {
            const Vector2 size = canvas->Size();
            const float s = screen ? canvas->ScaleFactor() : 1.0f;
            return {Rect(0.0f, 0.0f, size.x * s, size.y * s), {s, s}};
        }
        // A world-space root has its origin at its pivot, so its rectangle starts at minus pivot
        // times size.
        const Vector2 sd = rt.SizeDelta();
        const Vector2 p = rt.Pivot();
        return {Rect(-p.x * sd.x, -p.y * sd.y, sd.x, sd.y), {1.0f, 1.0f}};
    }
    const RectTransform* parent = rt.ParentRect();
    Placed up;
    if (parent != nullptr) {
        up = Place(*parent, screen);
    } else {
        // Outside any canvas: the screen in pixels.
        const Screen& sc = rt.GetEngine().GetScreen();
        up = {Rect(0.0f, 0.0f, static_cast<float>(sc.Width()), static_cast<float>(sc.Height())), {1.0f, 1.0f}};
    }
    // PlaceIn works in canvas units, so the parent's size is divided by its scale first: 1080
    // pixels at scale 2 become 540 units. The result is scaled back and shifted to the parent's
    // corner below.
    const Rect parentUnits(0.0f, 0.0f, up.rect.width / up.scale.x, up.rect.height / up.scale.y);
    const Rect local = rt.PlaceIn(parentUnits);
    Vector2 min = up.rect.Min() + Mul(local.Min(), up.scale);
    Vector2 size = Mul(local.Size(), up.scale);
    Vector2 scale = up.scale;
    if (screen) {
        const Vector3 ls = rt.GetTransform().LocalScale();
        // The pivot point must stay put while the size is scaled. With min 100, size 200, pivot
        // 0.5 and scale 0.5, the pivot point is 200, the size becomes 100 and min moves to 150.
        const Vector2 pivotPoint = min + Mul(size, rt.Pivot());
        size = Mul(size, {ls.x, ls.y});
        min = pivotPoint - Mul(size, rt.Pivot());
        scale = Mul(scale, {ls.x, ls.y});
    }
    // Children divide by this scale, so a zero would give them NaN or infinite sizes.
    if (std::fabs(scale.x) < 1e-12f) {
        scale.x = 1e-12f;
    }
    if (std::fabs(scale.y) < 1e-12f) {
        scale.y = 1e-12f;
    }
    return {Rect(min.x, min.y, size.x, size.y), scale};
}

} // namespace

Vector2 RectTransform::OffsetMin() const { return _anchoredPosition - Mul(_sizeDelta, _pivot); }

void RectTransform::SetOffsetMin(const Vector2& v) {
    // Moving the lower-left corner shrinks the size by the offset and shifts the pivot by its
    // share. With size 100, pivot 0.5 and position 0, changing the offset from -50 to -30 gives
    // size 80 and position 10, so the upper right stays at 50.
    const Vector2 offset = v - OffsetMin();
    _sizeDelta -= offset;
    _anchoredPosition += Mul(offset, Vector2(1.0f, 1.0f) - _pivot);
}

Vector2 RectTransform::OffsetMax() const { return _anchoredPosition + Mul(_sizeDelta, Vector2(1.0f, 1.0f) - _pivot); }

void RectTransform::SetOffsetMax(const Vector2& v) {
    const Vector2 offset = v - OffsetMax();
    _sizeDelta += offset;
    _anchoredPosition += Mul(offset, _pivot);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Vector2 parentSize(0.0f, 0.0f);
    if (const RectTransform* parent = ParentRect()) {
        parentSize = parent->CanvasRect().Size();
    }
    if (axis == Axis::Horizontal) {
        // The anchors already span part of the parent, so the delta holds just the rest: size 300
        // in a 400-wide parent with anchors 0.25 to 0.75 gives 300 - 200 = 100.
        _sizeDelta.x = size - parentSize.x * (_anchorMax.x - _anchorMin.x);
    } else {
        _sizeDelta.y = size - parentSize.y * (_anchorMax.y - _anchorMin.y);
    }
}

void RectTransform::Stretch() {
    _anchorMin = {0.0f, 0.0f};
    _anchorMax = {1.0f, 1.0f};
    _anchoredPosition = {0.0f, 0.0f};
    _sizeDelta = {0.0f, 0.0f};
}

Rect RectTransform::PlaceIn(const Rect& parent) const {
    const Vector2 amin = parent.Min() + Mul(parent.Size(), _anchorMin);
    const Vector2 amax = parent.Min() + Mul(parent.Size(), _anchorMax);
    const Vector2 min = amin + OffsetMin();
    const Vector2 max = amax + OffsetMax();
    return Rect(min.x, min.y, max.x - min.x, max.y - min.y);
}

Rect RectTransform::GetRect() const {
    const Rect r = CanvasRect();
    return Rect(-_pivot.x * r.width, -_pivot.y * r.height, r.width, r.height);
}

Rect RectTransform::CanvasRect() const { return Place(*this, false).rect; }

Rect RectTransform::ScreenRect() const { return Place(*this, true).rect; }

RectTransform* RectTransform::ParentRect() const {
    // Ancestors without a RectTransform are skipped, so their local scale has no part in
    // ScreenRect.
    for (GameObject* p = GetGameObject().Parent(); p != nullptr; p = p->Parent()) {
        if (RectTransform* rt = p->GetComponent<RectTransform>()) {
            return rt;
        }
    }
    return nullptr;
}

Canvas* RectTransform::GetCanvas() const { return GetGameObject().GetComponentInParent<Canvas>(); }

} // namespace engine
