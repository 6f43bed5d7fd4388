/*
 * Collects input events as they are fed and turns them into a snapshot that stays fixed for one
 * frame. The Feed functions update live flags, edge counters, pending touches and pending text;
 * BeginFrame moves these into the frame fields, which are what the getters read. The left mouse
 * button and the primary touch are merged into one pointer, whose edges are queued as they are fed
 * so that their order survives. Nothing here locks, so feeding and BeginFrame must not overlap on
 * different threads.
 */
#include "engine/core/Input.h"

namespace engine {

void Input::Latch(ButtonState& b) {
    // Counting edges catches what comparing held flags would miss: a press and release between two
    // frames leave held false but both counters at 1, so frameDown and frameUp are true while
    // frameHeld is false.
    b.frameDown = b.pendingDowns > 0;
    b.frameUp = b.pendingUps > 0;
    b.frameHeld = b.held;
    b.pendingDowns = 0;
    b.pendingUps = 0;
}

void Input::BeginFrame() {
    for (ButtonState& b : _mouse) {
        Latch(b);
    }
    for (ButtonState& b : _keys) {
        Latch(b);
    }
    // Has to be worked out before Latch zeroes the counters. Otherwise a tap that began and ended
    // between frames would look like no touch at all, and the pointer position would come from the
    // mouse.
    const bool touchActivity = _touchPrimary.held || _touchPrimary.pendingDowns > 0 || _touchPrimary.pendingUps > 0;
    Latch(_touchPrimary);

    // Touches as this frame sees them; ended ones are seen once, then dropped.
    _touches = _pendingTouches;
    std::vector<Touch> live;
    for (Touch t : _pendingTouches) {
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            continue;
        }
        // A finger that sends nothing before the next frame then reads as Stationary instead of
        // repeating Began or Moved.
        t.phase = TouchPhase::Stationary;
        live.push_back(t);
    }
    _pendingTouches = live;

    _pointerEdges.swap(_pendingPointerEdges);
    _pendingPointerEdges.clear();
    _pointerDown = false;
    _pointerUp = false;
    // These flags come from the merged edges, not from the button states: a finger landing while
    // the left button is held adds no edge, so no second press is reported.
    for (const PointerEdge& e : _pointerEdges) {
        (e.down ? _pointerDown : _pointerUp) = true;
    }
    _pointerHeld = _touchPrimary.frameHeld || _mouse[0].frameHeld;
    // On the frame of a release the position is still where the finger lifted; without new touch
    // events, the next frame goes back to the mouse.
    _pointerPosition = touchActivity ? _primaryTouchPosition : _mousePosition;

    _inputString = _pendingText;
    _pendingText.clear();
}

bool Input::GetMouseButtonDown(int button) const {
    if (button == 0) {
        return _pointerDown;
    }
    return button > 0 && button < 3 && _mouse[button].frameDown;
}

bool Input::GetMouseButtonUp(int button) const {
    if (button == 0) {
        return _pointerUp;
    }
    return button > 0 && button < 3 && _mouse[button].frameUp;
}

bool Input::GetMouseButton(int button) const {
    if (button == 0) {
        return _pointerHeld;
    }
    return button > 0 && button < 3 && _mouse[button].frameHeld;
}

Touch Input::GetTouch(int index) const {
    if (index < 0 || index >= static_cast<int>(_touches.size())) {
        return {};
    }
    return _touches[static_cast<size_t>(index)];
}

bool Input::GetKey(KeyCode key) const {
    const int k = static_cast<int>(key);
    // The lower bound shuts out KeyCode::None, and both bounds are tested before the array is
    // indexed.
    return k > 0 && k < static_cast<int>(KeyCode::Count) && _keys[k].frameHeld;
}

bool Input::GetKeyDown(KeyCode key) const {
    const int k = static_cast<int>(key);
    return k > 0 && k < static_cast<int>(KeyCode::Count) && _keys[k].frameDown;
}

bool Input::GetKeyUp(KeyCode key) const {
    const int k = static_cast<int>(key);
    return k > 0 && k < static_cast<int>(KeyCode::Count) && _keys[k].frameUp;
}

void Input::FeedPointerEdge(const Vector2& at) {
    const bool held = _mouse[0].held || _touchPrimary.held;
    // Only a change of the combined state counts, so queued edges strictly alternate. FeedTouch
    // also calls this for plain moves, which end here.
    if (held == _pointerFedHeld) {
        return;
    }
    _pointerFedHeld = held;
    // With 8 edges queued and a press arriving, the last press and release go, 6 remain ending in
    // a release, and the new press makes 7.
    if (_pendingPointerEdges.size() >= MAX_POINTER_EDGES) {
        // Edges alternate, so dropping the last two keeps the first edge and the end state.
        _pendingPointerEdges.resize(_pendingPointerEdges.size() - 2);
    }
    _pendingPointerEdges.push_back({held, at});
}

void Input::FeedMousePosition(const Vector2& position) { _mousePosition = position; }

void Input::FeedMouseButton(int button, bool down) {
    if (button < 0 || button >= 3) {
        return;
    }
    ButtonState& b = _mouse[button];
    if (down == b.held) {
        return;
    }
    // Must be set before FeedPointerEdge runs, since that reads the live flag.
    b.held = down;
    if (down) {
        ++b.pendingDowns;
    } else {
        ++b.pendingUps;
    }
    if (button == 0) {
        FeedPointerEdge(_mousePosition);
    }
}

void Input::FeedTouch(int fingerId, TouchPhase phase, const Vector2& position) {
    bool found = false;
    for (Touch& t : _pendingTouches) {
        if (t.fingerId == fingerId) {
            found = true;
            t.position = position;
            // A touch that began since the last frame still reads as began.
            if (t.phase != TouchPhase::Began || phase == TouchPhase::Ended || phase == TouchPhase::Canceled) {
                t.phase = phase;
            }
        }
    }
    if (!found) {
        if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) {
            // An end for an unknown finger leaves before it can touch the primary finger's state.
            return;
        }
        _pendingTouches.push_back({fingerId, position, TouchPhase::Began});
    }

    const bool ending = phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
    // When the primary finger lifts, another finger still down takes over with its next event,
    // which counts as a new press.
    if (_primaryFinger < 0 && !ending) {
        _primaryFinger = fingerId;
        _touchPrimary.held = true;
        ++_touchPrimary.pendingDowns;
    }
    if (fingerId == _primaryFinger) {
        _primaryTouchPosition = position;
        if (ending) {
            _touchPrimary.held = false;
            ++_touchPrimary.pendingUps;
            _primaryFinger = -1;
        }
        FeedPointerEdge(position);
    }
}

void Input::FeedKey(KeyCode key, bool down) {
    const int k = static_cast<int>(key);
    if (k <= 0 || k >= static_cast<int>(KeyCode::Count)) {
        return;
    }
    ButtonState& b = _keys[k];
    // Repeated downs for a key already held are dropped, so GetKeyDown fires once per press.
    if (down == b.held) {
        return;
    }
    b.held = down;
    if (down) {
        ++b.pendingDowns;
    } else {
        ++b.pendingUps;
    }
}

void Input::FeedText(const std::string& text) { _pendingText += text; }

} // namespace engine
