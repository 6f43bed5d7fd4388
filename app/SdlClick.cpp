/*
 * Turns a UI rectangle into a window point and queues SDL mouse events there. Press stores the
 * point and sets a pending flag; Release uses both to send the button-up at the same spot.
 */
#include "app/SdlClick.h"

#include "engine/frontend/desktop/DesktopFrontend.h"

bool SdlClick::Press(engine::desktop::DesktopFrontend& frontend, const engine::RectTransform& rect) {
    // A rectangle without a window point queues nothing and leaves the pending flag as it was.
    if (!frontend.WindowPointOf(rect, &_x, &_y)) {
        return false;
    }
    Push(SDL_MOUSEMOTION);
    Push(SDL_MOUSEBUTTONDOWN);
    _pending = true;
    return true;
}

void SdlClick::Release() {
    // Only a pending press is released, so a repeated call sends no second button-up.
    if (_pending) {
        Push(SDL_MOUSEBUTTONUP);
    }
    _pending = false;
}

void SdlClick::Push(Uint32 type) const {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        // The display's own pointer goes there too, so its motion events cannot pull the click away.
        if (SDL_Window* window = SDL_GL_GetCurrentWindow()) {
            SDL_WarpMouseInWindow(window, static_cast<int>(_x), static_cast<int>(_y));
        }
        e.motion.x = static_cast<Sint32>(_x);
        e.motion.y = static_cast<Sint32>(_y);
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = static_cast<Sint32>(_x);
        e.button.y = static_cast<Sint32>(_y);
    }
    SDL_PushEvent(&e);
}
