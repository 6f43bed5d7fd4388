#pragma once

#include <string>
#include <vector>

#include "engine/core/Vector2.h"

namespace engine {

enum class KeyCode {
    None,
    Space,
    Return,
    Escape,
    Backspace,
    Tab,
    Delete,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    TouchPhase phase = TouchPhase::Began;
};

// Input state as the game reads it during a frame. Frontends feed events between frames; the
// engine latches them at the start of each frame, so "down this frame" holds for exactly one
// frame even when a press and a release arrive between the same two frames.
// Positions are screen pixels, origin at the lower left.
class Input {
public:
    // One press or release of the primary pointer, where it happened.
    struct PointerEdge {
        bool down = false;
        Vector2 position;
    };
    // At most this many edges per frame; past it, whole clicks in the middle are dropped, so the
    // first edge and the state at the end of the frame stay right.
    static constexpr size_t MAX_POINTER_EDGES = 8;

    // The primary pointer: the first touch if there is one, else the left mouse button.
    bool PointerDown() const { return _pointerDown; }
    bool PointerUp() const { return _pointerUp; }
    bool PointerHeld() const { return _pointerHeld; }
    Vector2 PointerPosition() const { return _pointerPosition; }
    // The presses and releases of this frame in the order they came: a click within one frame is a
    // press then a release, a release and a new press are a release then a press.
    const std::vector<PointerEdge>& PointerEdges() const { return _pointerEdges; }

    // Mouse buttons: 0 left, 1 right, 2 middle. Button 0 also reflects the primary touch.
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    bool GetMouseButton(int button) const;
    Vector2 MousePosition() const { return _pointerPosition; }

    int TouchCount() const { return static_cast<int>(_touches.size()); }
    Touch GetTouch(int index) const;

    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    // Text typed since the last frame (UTF-8).
    const std::string& InputString() const { return _inputString; }

    // Feeding, for frontends.
    void FeedMousePosition(const Vector2& position);
    void FeedMouseButton(int button, bool down);
    void FeedTouch(int fingerId, TouchPhase phase, const Vector2& position);
    void FeedKey(KeyCode key, bool down);
    void FeedText(const std::string& text);
    // Called by the engine at the start of a frame.
    void BeginFrame();

private:
    struct ButtonState {
        bool held = false;    // as fed, live
        int pendingDowns = 0; // edges fed since the last frame
        int pendingUps = 0;
        bool frameHeld = false; // latched for the frame
        bool frameDown = false;
        bool frameUp = false;
    };
    static void Latch(ButtonState& b);
    // Records an edge when the pointer (mouse button 0 or the primary touch) changed.
    void FeedPointerEdge(const Vector2& at);

    ButtonState _mouse[3];
    ButtonState _keys[static_cast<int>(KeyCode::Count)];
    ButtonState _touchPrimary;
    Vector2 _mousePosition;
    Vector2 _pointerPosition;
    std::vector<Touch> _pendingTouches;
    std::vector<Touch> _touches;
    int _primaryFinger = -1;
    Vector2 _primaryTouchPosition;
    std::string _pendingText;
    std::string _inputString;
    bool _pointerFedHeld = false;
    std::vector<PointerEdge> _pendingPointerEdges;
    std::vector<PointerEdge> _pointerEdges;
    bool _pointerDown = false;
    bool _pointerUp = false;
    bool _pointerHeld = false;
};

} // namespace engine
