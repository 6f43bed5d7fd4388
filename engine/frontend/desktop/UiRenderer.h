#pragma once

#include "engine/core/Color.h"
#include "engine/core/Object.h"
#include "engine/frontend/desktop/GlApi.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct ImDrawList;
struct ImVec2;

namespace engine {
class Button;
class Canvas;
class Engine;
class GameObject;
class InputField;
class RectTransform;
class Text;
class Texture;
} // namespace engine

namespace engine::desktop {

class ImGuiLayer;
class SceneRenderer;

// Draws the engine's UI model with Dear ImGui, straight from it: every root canvas (world-space ones
// first, far to near, then the screen-space ones in their order), each object tree in child order,
// skipping inactive objects and disabled components. Buttons are clicked and input fields edited
// through the same pointer the game sees.
class UiRenderer {
public:
    bool Init(const GlApi* gl);
    void Shutdown();

    // Presses and releases of the engine's pointer on buttons and input fields; inside the frame.
    void HandlePointer(Engine& engine);
    // Between ImGuiLayer::NewFrame and Render.
    void Draw(Engine& engine, ImGuiLayer& layer, const SceneRenderer& scene, int windowWidth, int windowHeight);

    InputField* Editing() const { return _editing.Get(); }
    // Each label drawn in the last frame: its box and where its lines went (window pixels, top left to
    // bottom right) and the pixel size it was drawn at.
    struct DrawnText {
        Ref<Text> text;
        float boxX0, boxY0, boxX1, boxY1;
        float inkX0, inkY0, inkX1, inkY1;
        float pixelSize;
    };
    const std::vector<DrawnText>& DrawnTexts() const { return _drawnTexts; }
    // Pixels per canvas unit of the first screen-space canvas (1 when there is none).
    static float MainScale(Engine& engine);

private:
    struct Place {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0; // window pixels, top left to bottom right
        float pixelsPerUnit = 1;
        bool valid = false;
    };
    struct Walk {
        ImGuiLayer* layer = nullptr;
        const SceneRenderer* scene = nullptr;
        Canvas* canvas = nullptr;
        bool worldSpace = false;
        float width = 0, height = 0;
        ImDrawList* draw = nullptr;
        std::map<const Text*, InputField*> fieldLabels;
    };

    Place PlaceOf(const RectTransform& rect, const Walk& walk) const;
    void DrawTree(GameObject& object, Walk& walk);
    void DrawObject(GameObject& object, Walk& walk);
    void DrawField(InputField& field, const Place& place, Walk& walk);
    unsigned TextureFor(const std::shared_ptr<Texture>& texture);
    void PruneTextures();

    const GlApi* _gl = nullptr;
    struct CachedTexture {
        std::weak_ptr<Texture> source;
        std::uint64_t version = 0;
        GLuint id = 0;
        bool uniform = false; // every pixel the same
        Color colour;
    };
    std::map<const Texture*, CachedTexture> _textures;
    Ref<Button> _pressed;
    Ref<InputField> _pressedField;
    Ref<InputField> _editing;
    bool _focusEditor = false;
    std::string _editBuffer;
    int _frame = 0;
    std::vector<DrawnText> _drawnTexts;
};

} // namespace engine::desktop
