/*
 * Turns SDL mouse and touch events into one pointer whose shown state changes once per frame.
 * Handle updates the position at once and gathers presses and releases through Press, Move and
 * Release; BeginFrame turns them into the down state and its edges, then clears the seen flags.
 * Feed the frame's events first, then call BeginFrame, then read the state.
 */
#include "engine/frontend/desktop/PointerTracker.h"

#include <SDL.h>

namespace engine::desktop {

void PointerTracker::SetWindowSize(int width, int height) {
    _width = width > 0 ? width : 1;
    _height = height > 0 ? height : 1;
}

void PointerTracker::Press(float x, float y, bool touch) {
    _x = x;
    _y = y;
    _hasPosition = true;
    _touch = touch;
    _heldNow = true;
    _pressSeen = true;
}

void PointerTracker::Move(float x, float y) {
    _x = x;
    _y = y;
    _hasPosition = true;
}

void PointerTracker::Release(float x, float y) {
    _x = x;
    _y = y;
    // A release without a held press still updates the position but makes no edge.
    if (!_heldNow) return;
    _heldNow = false;
    _releaseSeen = true;
}

bool PointerTracker::Handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return true; // the finger events carry it
        // While a finger steers, the mouse is ignored, so two devices cannot pull the pointer
        // apart.
        if (_finger < 0) Move(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        return true;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return true;
        if (_finger < 0) Press(static_cast<float>(e.button.x), static_cast<float>(e.button.y), false);
        return true;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return true;
        if (_finger < 0) Release(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        return true;
    case SDL_FINGERDOWN:
        if (_finger >= 0 || _heldNow) return true; // only the first touch steers
        _finger = static_cast<std::int64_t>(e.tfinger.fingerId);
        Press(e.tfinger.x * _width, e.tfinger.y * _height, true);
        return true;
    case SDL_FINGERMOTION:
        if (static_cast<std::int64_t>(e.tfinger.fingerId) == _finger) Move(e.tfinger.x * _width, e.tfinger.y * _height);
        return true;
    case SDL_FINGERUP:
        if (static_cast<std::int64_t>(e.tfinger.fingerId) != _finger) return true;
        _finger = -1;
        Release(e.tfinger.x * _width, e.tfinger.y * _height);
        return true;
    default:
        return false;
    }
}

void PointerTracker::BeginFrame() {
    const bool wasDown = _down;
    if (_releasePending) {
        // The quick click of the last frame ends now.
        _releasePending = false;
        _down = false;
        _wentDown = false;
        _wentUp = true;
        if (_pressSeen) { // and a new press already came
            _down = true;
            _wentDown = true;
            _wentUp = false;
            // If the new press has been released too, its up edge is put off by one more frame.
            _releasePending = !_heldNow;
        }
    } else if (_pressSeen && !_heldNow) {
        // Pressed and released since the last frame: down for this frame, up on the next.
        _down = true;
        // If the pointer was already down, a release seen here ended the old hold, so this press
        // counts as a new one.
        _wentDown = !wasDown || _releaseSeen;
        _wentUp = false;
        _releasePending = true;
    } else {
        _down = _heldNow;
        // Released and pressed again since the last frame: it stays down, with a new down edge and
        // no up edge.
        _wentDown = _down && (!wasDown || _pressSeen);
        _wentUp = !_down && wasDown;
    }
    _pressSeen = false;
    _releaseSeen = false;
}

} // namespace engine::desktop
