#pragma once

#include <cstdint>

union SDL_Event;

namespace engine::desktop {

// The primary pointer from SDL events: the left mouse button, or the first finger on a touch screen.
// Works from events only (never from polled device state), so pushed events and touch behave like a
// real mouse. A press and release within one frame still shows as down for that frame.
class PointerTracker {
public:
    // Window size in pixels, for touch coordinates (SDL gives them normalised).
    void SetWindowSize(int width, int height);
    // Feeds one event; answers true when it was a pointer event.
    bool Handle(const SDL_Event& event);
    // Call once per frame after the events, before reading the state for that frame.
    void BeginFrame();

    float X() const { return _x; }
    float Y() const { return _y; }
    bool IsDown() const { return _down; }
    bool WentDown() const { return _wentDown; }
    bool WentUp() const { return _wentUp; }
    bool IsTouch() const { return _touch; }
    // False until the pointer has been seen over the window.
    bool HasPosition() const { return _hasPosition; }

private:
    void Press(float x, float y, bool touch);
    void Move(float x, float y);
    void Release(float x, float y);

    int _width = 1;
    int _height = 1;
    float _x = 0;
    float _y = 0;
    bool _hasPosition = false;
    bool _touch = false;
    std::int64_t _finger = -1;

    bool _down = false;     // state shown this frame
    bool _wentDown = false; // edges shown this frame
    bool _wentUp = false;
    // Events gathered since the last BeginFrame.
    bool _heldNow = false;
    bool _pressSeen = false;
    bool _releaseSeen = false;
    bool _releasePending = false; // a release that arrived in the same frame as its press
};

} // namespace engine::desktop
