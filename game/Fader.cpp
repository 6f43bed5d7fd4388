/*
 * Fades UI graphics by collecting them once at the start and writing the value of a tween from 0
 * to 1 into their alpha, so children added during a fade are not touched.
 */
#include "game/Fader.h"

#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/Tween.h"

namespace game {

std::vector<engine::Ref<engine::Graphic>> Fader::Collect() const {
    std::vector<engine::Ref<engine::Graphic>> graphics;
    for (engine::Image* image : GetComponentsInChildren<engine::Image>()) {
        graphics.emplace_back(image);
    }
    for (engine::Text* text : GetComponentsInChildren<engine::Text>()) {
        graphics.emplace_back(text);
    }
    return graphics;
}

void Fader::SetAlpha(const std::vector<engine::Ref<engine::Graphic>>& graphics, float alpha) {
    for (const engine::Ref<engine::Graphic>& graphic : graphics) {
        // A graphic may be destroyed while the fade runs.
        if (graphic) {
            engine::Color c = graphic->GetColor();
            c.a = alpha;
            graphic->SetColor(c);
        }
    }
}

void Fader::FadeIn(float fadeTime) {
    GetGameObject().SetActive(true);
    const auto graphics = Collect();
    Tween(GetEngine().GetTime(), 0, 1, fadeTime)
        .Linear()
        .OnUpdate([graphics](float value) { SetAlpha(graphics, value); })
        .Start(*this);
}

void Fader::FadeOut(float fadeTime) {
    const auto graphics = Collect();
    engine::Ref<engine::GameObject> self(&GetGameObject());
    // The tween still runs upwards and the alpha is its complement: a value of 0.25 gives 0.75.
    Tween(GetEngine().GetTime(), 0, 1, fadeTime)
        .Linear()
        .OnUpdate([graphics](float value) { SetAlpha(graphics, 1 - value); })
        .OnFinished([graphics, self]() {
            if (self) {
                self->SetActive(false);
            }
            // Restored after hiding, so the graphics do not flash back before they vanish.
            SetAlpha(graphics, 1);
        })
        .Start(*this);
}

} // namespace game
