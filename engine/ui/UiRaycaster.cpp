/*
 * Finds what lies under a screen point by walking the UI trees in drawing order and keeping the
 * last hit. ClickAt and InputFieldAt start from that one graphic and search upwards for a control,
 * so whatever is on top hides the controls behind it.
 */
#include "engine/ui/UiRaycaster.h"

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

// Later in tree order is drawn later, so the last hit is on top.
void Walk(GameObject& o, const Vector2& p, Graphic*& top) {
    // An inactive object drops its whole subtree, whereas the checks below skip one graphic and
    // still visit the children, as a child's group may ignore the blocking group above.
    if (!o.ActiveInHierarchy()) {
        return;
    }
    for (Graphic* g : o.GetComponents<Graphic>()) {
        if (!g->Enabled() || !g->RaycastTarget() || !CanvasGroup::EffectiveBlocksRaycasts(o)) {
            continue;
        }
        RectTransform* rt = g->GetRectTransform();
        if (rt != nullptr && rt->ScreenRect().Contains(p)) {
            top = g;
        }
    }
    // Children are tested even when the point misses the parent's rectangle, so those reaching
    // outside it can still be hit.
    for (GameObject* child : o.Children()) {
        Walk(*child, p, top);
    }
}

} // namespace

Graphic* UiRaycaster::Raycast(Scene& scene, const Vector2& screenPoint) {
    Graphic* top = nullptr;
    for (Canvas* canvas : Canvas::RootCanvases(scene)) {
        if (!canvas->IsScreenSpace()) {
            continue;
        }
        Graphic* hit = nullptr;
        Walk(canvas->GetGameObject(), screenPoint, hit);
        if (hit != nullptr) {
            top = hit; // canvases come in drawing order
        }
    }
    return top;
}

bool UiRaycaster::IsPointerOverUi(Engine& engine) {
    return Raycast(engine.GetScene(), engine.GetInput().PointerPosition()) != nullptr;
}

Button* UiRaycaster::ClickAt(Scene& scene, const Vector2& screenPoint) {
    Graphic* g = Raycast(scene, screenPoint);
    if (g == nullptr) {
        return nullptr;
    }
    Button* b = g->GetGameObject().GetComponentInParent<Button>();
    // Click refuses an unusable button; the result is then null and no button underneath is tried.
    if (b != nullptr && b->Click()) {
        return b;
    }
    return nullptr;
}

InputField* UiRaycaster::InputFieldAt(Scene& scene, const Vector2& screenPoint) {
    Graphic* g = Raycast(scene, screenPoint);
    // The field may be locked; InputField::Focus makes that check.
    return g != nullptr ? g->GetGameObject().GetComponentInParent<InputField>() : nullptr;
}

} // namespace engine
