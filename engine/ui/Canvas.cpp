/*
 * Works out a canvas's size in its own units and finds a scene's root canvases. Size divides the
 * screen by ScaleFactor, and RectTransform's placement builds on both. RootCanvases returns the
 * roots in drawing order, which UiRaycaster relies on to pick the topmost hit.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/ui/RectTransform.h"

namespace engine {

float Canvas::ScaleFactor() const {
    if (!IsScreenSpace()) {
        return 1.0f;
    }
    const Screen& s = GetEngine().GetScreen();
    if (_referenceResolution.x <= 0.0f || _referenceResolution.y <= 0.0f) {
        return 1.0f;
    }
    if (_matchMode == ScreenMatchMode::Expand) {
        return std::min(static_cast<float>(s.Width()) / _referenceResolution.x,
                        static_cast<float>(s.Height()) / _referenceResolution.y);
    }
    // Blending logarithms weighs doubling and halving evenly. With a 1080 x 1920 reference, a 2160
    // x 1920 screen and a match of 0.5, logW is 1 and logH is 0, giving 2^0.5, about 1.41.
    const float logW = std::log2(static_cast<float>(s.Width()) / _referenceResolution.x);
    const float logH = std::log2(static_cast<float>(s.Height()) / _referenceResolution.y);
    return std::pow(2.0f, Mathf::LerpUnclamped(logW, logH, Mathf::Clamp01(_match)));
}

Vector2 Canvas::Size() const {
    if (IsScreenSpace()) {
        const Screen& s = GetEngine().GetScreen();
        const float f = ScaleFactor();
        return {static_cast<float>(s.Width()) / f, static_cast<float>(s.Height()) / f};
    }
    if (const RectTransform* rt = GetComponent<RectTransform>()) {
        return rt->SizeDelta();
    }
    return {100.0f, 100.0f};
}

bool Canvas::IsRootCanvas() const {
    // An ancestor canvas counts even while it is disabled.
    for (GameObject* p = GetGameObject().Parent(); p != nullptr; p = p->Parent()) {
        if (p->GetComponent<Canvas>() != nullptr) {
            return false;
        }
    }
    return true;
}

std::vector<Canvas*> Canvas::RootCanvases(Scene& scene) {
    std::vector<Canvas*> out;
    for (Canvas* c : scene.FindObjectsOfType<Canvas>()) {
        if (c->IsActiveAndEnabled() && c->IsRootCanvas()) {
            out.push_back(c);
        }
    }
    // The stable sort keeps canvases of equal sorting order in the order the scene listed them.
    std::stable_sort(out.begin(), out.end(),
                     [](const Canvas* a, const Canvas* b) { return a->SortingOrder() < b->SortingOrder(); });
    return out;
}

} // namespace engine
