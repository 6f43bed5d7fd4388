#pragma once

#include "engine/core/Component.h"
#include "engine/core/Vector2.h"

namespace engine {

class RectTransform;

// A scrolling view over a content rectangle larger than itself.
class ScrollRect : public Component {
public:
    RectTransform* Content() const { return _content; }
    void SetContent(RectTransform* content) { _content = content; }
    bool Horizontal() const { return _horizontal; }
    void SetHorizontal(bool v) { _horizontal = v; }
    bool Vertical() const { return _vertical; }
    void SetVertical(bool v) { _vertical = v; }
    // 0..1 on each axis; (0, 1) is the top left.
    Vector2 NormalizedPosition() const { return _normalized; }
    void SetNormalizedPosition(const Vector2& p);

private:
    RectTransform* _content = nullptr;
    bool _horizontal = false;
    bool _vertical = true;
    Vector2 _normalized{0.0f, 1.0f};
};

} // namespace engine
