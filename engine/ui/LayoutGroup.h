#pragma once

#include "engine/core/Component.h"
#include "engine/core/Vector2.h"

namespace engine {

// Places the active children's rectangles in a row, a column or a grid, from the top left,
// each frame after the frame ticks.
class LayoutGroup : public Component {
public:
    enum class Kind { Horizontal, Vertical, Grid };

    Kind GetKind() const { return _kind; }
    void SetKind(Kind k) { _kind = k; }
    float Spacing() const { return _spacing; }
    void SetSpacing(float s) { _spacing = s; }
    // Left, right, top, bottom.
    void SetPadding(float left, float right, float top, float bottom);
    Vector2 CellSize() const { return _cellSize; }
    void SetCellSize(const Vector2& s) { _cellSize = s; }
    // Grows the group's own height (vertical, grid) or width (horizontal) to fit the children.
    bool FitContent() const { return _fit; }
    void SetFitContent(bool fit) { _fit = fit; }

    void Layout();
    void LateUpdate() override { Layout(); }

private:
    Kind _kind = Kind::Vertical;
    float _spacing = 0.0f;
    float _padLeft = 0.0f, _padRight = 0.0f, _padTop = 0.0f, _padBottom = 0.0f;
    Vector2 _cellSize{100.0f, 100.0f};
    bool _fit = false;
};

} // namespace engine
