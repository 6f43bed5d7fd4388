#pragma once
// A click the way a player's comes: a motion, a press and a release pushed into SDL's event queue, so the
// window's own input handling, the engine's pointer and the UI hit test all take part.
#include <SDL.h>

namespace engine {
class RectTransform;
namespace desktop {
class DesktopFrontend;
}
} // namespace engine

class SdlClick {
public:
    // Presses at the rectangle's centre; false when it is not on screen. Release() follows on a later frame.
    bool Press(engine::desktop::DesktopFrontend& frontend, const engine::RectTransform& rect);
    void Release();
    bool Pending() const { return _pending; }

private:
    void Push(Uint32 type) const;

    float _x = 0;
    float _y = 0;
    bool _pending = false;
};
