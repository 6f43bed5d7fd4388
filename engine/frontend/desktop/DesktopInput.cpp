/*
 * Turns SDL events into calls on the engine's Input, moving the origin from the upper left to the
 * lower left. Handle is the entry point: mouse and touch positions go through FromWindow, touches
 * first get a small finger number from FingerSlot, and keys go through MapKey. Touch scaling and
 * the flip rest on the size given to SetWindowSize, so that has to be current before events are
 * handled.
 */
#include "engine/frontend/desktop/DesktopInput.h"

#include <SDL.h>

namespace engine::desktop {

void DesktopInput::SetWindowSize(int width, int height) {
    // A size below 1 becomes 1, so touches are still scaled by a positive number.
    _width = width > 0 ? width : 1;
    _height = height > 0 ? height : 1;
}

// With a height of 720, y = 700 near the bottom edge becomes 20.
Vector2 DesktopInput::FromWindow(float x, float y) const { return Vector2(x, static_cast<float>(_height) - y); }

// Finds the slot of a finger already known; with create, a new finger takes the lowest free slot
// before the list grows. If slots 0 and 1 are held and 0 is lifted, the next finger becomes 0
// while the other stays 1. An unknown finger without create gives -1.
int DesktopInput::FingerSlot(std::int64_t sdlFinger, bool create) {
    for (size_t i = 0; i < _fingers.size(); ++i) {
        if (_fingers[i] == sdlFinger) return static_cast<int>(i);
    }
    if (!create) return -1;
    for (size_t i = 0; i < _fingers.size(); ++i) {
        if (_fingers[i] < 0) {
            _fingers[i] = sdlFinger;
            return static_cast<int>(i);
        }
    }
    if (_fingers.size() >= 10) return -1; // more fingers than a hand has: ignore the extra ones
    _fingers.push_back(sdlFinger);
    return static_cast<int>(_fingers.size() - 1);
}

void DesktopInput::Handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEMOTION:
        // Mouse events that SDL makes up from touches would count the finger twice.
        if (e.motion.which == SDL_TOUCH_MOUSEID) return;
        _input.FeedMousePosition(FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) return;
        int button = -1;
        if (e.button.button == SDL_BUTTON_LEFT) button = 0;
        if (e.button.button == SDL_BUTTON_RIGHT) button = 1;
        if (e.button.button == SDL_BUTTON_MIDDLE) button = 2;
        if (button < 0) return;
        // Position goes first, so that the button change is registered where the click happened.
        _input.FeedMousePosition(FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        _input.FeedMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN);
        return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const std::int64_t id = static_cast<std::int64_t>(e.tfinger.fingerId);
        // Only a finger going down may claim a slot; movement or lifting of one that got none is
        // dropped.
        const int slot = FingerSlot(id, e.type == SDL_FINGERDOWN);
        if (slot < 0) return;
        const Vector2 at = FromWindow(e.tfinger.x * _width, e.tfinger.y * _height);
        TouchPhase phase = TouchPhase::Moved;
        if (e.type == SDL_FINGERDOWN) phase = TouchPhase::Began;
        if (e.type == SDL_FINGERUP) phase = TouchPhase::Ended;
        _input.FeedTouch(slot, phase, at);
        // Freed after Ended is fed, which still needs the number.
        if (e.type == SDL_FINGERUP) _fingers[slot] = -1;
        return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Auto-repeat of a held key stops here; repeated characters still arrive through
        // SDL_TEXTINPUT.
        if (e.key.repeat != 0) return;
        const KeyCode key = MapKey(e.key.keysym.sym);
        if (key != KeyCode::None) _input.FeedKey(key, e.type == SDL_KEYDOWN);
        return;
    }
    case SDL_TEXTINPUT:
        _input.FeedText(e.text.text);
        return;
    default:
        return;
    }
}

KeyCode DesktopInput::MapKey(std::int32_t k) {
    // The offset carries over only while KeyCode runs in the same unbroken order: SDLK_c is 2 past
    // SDLK_a and gives KeyCode::A + 2.
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    switch (k) {
    case SDLK_SPACE:
        return KeyCode::Space;
    case SDLK_RETURN:
        return KeyCode::Return;
    case SDLK_KP_ENTER:
        return KeyCode::Return;
    case SDLK_ESCAPE:
        return KeyCode::Escape;
    case SDLK_BACKSPACE:
        return KeyCode::Backspace;
    case SDLK_TAB:
        return KeyCode::Tab;
    case SDLK_DELETE:
        return KeyCode::Delete;
    case SDLK_LEFT:
        return KeyCode::LeftArrow;
    case SDLK_RIGHT:
        return KeyCode::RightArrow;
    case SDLK_UP:
        return KeyCode::UpArrow;
    case SDLK_DOWN:
        return KeyCode::DownArrow;
    case SDLK_LSHIFT:
        return KeyCode::LeftShift;
    case SDLK_RSHIFT:
        return KeyCode::RightShift;
    case SDLK_LCTRL:
        return KeyCode::LeftControl;
    case SDLK_RCTRL:
        return KeyCode::RightControl;
    case SDLK_LALT:
        return KeyCode::LeftAlt;
    case SDLK_RALT:
        return KeyCode::RightAlt;
    default:
        return KeyCode::None;
    }
}

} // namespace engine::desktop
