#pragma once

#include "engine/core/Input.h"

#include <cstdint>
#include <vector>

union SDL_Event;

namespace engine::desktop {

// Hands SDL's mouse, touch, key and text events to the engine's Input, in its coordinates
// (screen pixels, origin at the lower left).
class DesktopInput {
public:
    explicit DesktopInput(Input& input) : _input(input) {}

    // Window size in pixels: touch comes normalised, and y is flipped.
    void SetWindowSize(int width, int height);
    void Handle(const SDL_Event& event);
    // Key of the engine for an SDL key code (KeyCode::None when the engine has none).
    static KeyCode MapKey(std::int32_t sdlKey);

private:
    int FingerSlot(std::int64_t sdlFinger, bool create);
    Vector2 FromWindow(float x, float y) const;

    Input& _input;
    int _width = 1;
    int _height = 1;
    std::vector<std::int64_t> _fingers; // slot index is the engine's finger id; -1 free
};

} // namespace engine::desktop
