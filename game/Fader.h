#pragma once

#include <vector>

#include "engine/core/Component.h"

namespace engine {
class Graphic;
}

namespace game {

// Fades every UI image and text on its object and children in or out.
class Fader : public engine::Component {
public:
    void FadeIn(float fadeTime);
    // Deactivates the object at the end and puts every alpha back to 1.
    void FadeOut(float fadeTime);

private:
    std::vector<engine::Ref<engine::Graphic>> Collect() const;
    static void SetAlpha(const std::vector<engine::Ref<engine::Graphic>>& graphics, float alpha);
};

} // namespace game
