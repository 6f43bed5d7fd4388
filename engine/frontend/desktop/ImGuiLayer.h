#pragma once

#include <string>
#include <vector>

struct ImFont;
struct ImGuiContext;
union SDL_Event;

namespace engine::desktop {

class DesktopWindow;
class PointerTracker;

// Dear ImGui on the window: its SDL2 and OpenGL 3 backends, the fonts scaled for the window, and the
// primary pointer fed from our own tracker (events, not polled device state).
class ImGuiLayer {
public:
    ImGuiLayer() = default;
    ~ImGuiLayer();
    ImGuiLayer(const ImGuiLayer&) = delete;
    ImGuiLayer& operator=(const ImGuiLayer&) = delete;

    bool Init(DesktopWindow* window, std::string* error);
    void Shutdown();

    // Keys and text go to ImGui; the pointer does not (see NewFrame).
    void ProcessEvent(const SDL_Event& event);
    // uiScale: pixels per reference pixel of the UI; the fonts are rebuilt when it changes much.
    void NewFrame(const PointerTracker& pointer, float uiScale);
    void Render();

    // The loaded font closest above the pixel size (draw it at exactly that size).
    ImFont* Font(float pixelSize, bool bold) const;
    bool WantsTextInput() const;
    const std::string& FontFile() const { return _fontFile; }

private:
    void BuildFonts(float scale);

    DesktopWindow* _window = nullptr;
    ImGuiContext* _context = nullptr;
    bool _backendsUp = false;
    float _fontScale = 0;
    std::string _fontFile;
    std::string _boldFontFile;
    struct SizedFont {
        float size = 0;
        bool bold = false;
        ImFont* font = nullptr;
    };
    std::vector<SizedFont> _fonts;
};

} // namespace engine::desktop
