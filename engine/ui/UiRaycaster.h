#pragma once

#include "engine/core/Vector2.h"

namespace engine {

class Button;
class Engine;
class Graphic;
class InputField;
class Scene;

// Pointer hits on screen-space UI.
class UiRaycaster {
public:
    // The topmost hit-testable graphic under the screen point, or none.
    static Graphic* Raycast(Scene& scene, const Vector2& screenPoint);
    static bool IsPointerOverUi(Engine& engine);
    // Clicks the usable button under the point (the hit graphic's object or a parent).
    static Button* ClickAt(Scene& scene, const Vector2& screenPoint);
    static InputField* InputFieldAt(Scene& scene, const Vector2& screenPoint);
};

} // namespace engine
