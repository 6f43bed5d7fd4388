#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Color.h"
#include "engine/core/Vector2.h"
#include "engine/ui/Text.h"

namespace engine {
class Button;
class GameObject;
class Image;
class RectTransform;
class Scene;
class Sprite;
} // namespace engine

namespace game {

class GameUI;

// The look every UI object of the game shares: the texts and colours of UI.json and the plain sprites.
struct UiStyle {
    nlohmann::json texts;
    std::shared_ptr<engine::Sprite> plain, slotLoaded, slotEmpty, victoryBanner, defeatBanner;

    // A colour of UI.json's "colours"; throws std::runtime_error when it is missing or malformed.
    engine::Color Colour(const char* key) const;
};

// UI building blocks: every UI object has a RectTransform.
engine::RectTransform& UiRect(engine::GameObject& object, engine::Vector2 anchorMin, engine::Vector2 anchorMax,
                              engine::Vector2 position, engine::Vector2 size, engine::Vector2 pivot = {0.5f, 0.5f});
engine::GameObject& UiObject(engine::Scene& scene, const std::string& name, engine::GameObject& parent,
                             engine::Vector2 anchorMin, engine::Vector2 anchorMax, engine::Vector2 position,
                             engine::Vector2 size);
// At one anchor point.
engine::GameObject& UiAt(engine::Scene& scene, const std::string& name, engine::GameObject& parent,
                         engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size);
engine::Text& UiText(engine::GameObject& object, const std::string& text, int fontSize, const engine::Color& colour,
                     engine::FontStyle style = engine::FontStyle::Normal);
engine::Image& UiImage(engine::GameObject& object, const std::shared_ptr<engine::Sprite>& sprite,
                       const engine::Color& colour);
// A plain button with a child "<name>Text" holding its caption.
engine::Button& UiTextButton(engine::Scene& scene, const UiStyle& style, const std::string& name,
                             engine::GameObject& parent, engine::Vector2 anchor, engine::Vector2 position,
                             engine::Vector2 size, const std::string& caption, int fontSize);

// The screen-space canvas on `root` with the front end, in-play and level-end screens, wired into `ui`.
void BuildGameUi(engine::GameObject& root, const UiStyle& style, GameUI& ui);
// One roster slot of the waiting-for-players panel.
void BuildPlayerSlot(engine::GameObject& root, const UiStyle& style);

} // namespace game
