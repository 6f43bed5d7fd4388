#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Vector2.h"

namespace engine {

class Scene;

// Root of a UI tree. Screen-space canvases cover the screen and scale with it from a reference
// resolution; world-space canvases are placed by their object's transform (one canvas unit is
// one world unit before that transform's scale). Frontends walk each root canvas's object tree
// in child order (later children drawn on top).
class Canvas : public Component {
public:
    enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

    RenderMode GetRenderMode() const { return _renderMode; }
    void SetRenderMode(RenderMode mode) { _renderMode = mode; }
    bool IsScreenSpace() const { return _renderMode != RenderMode::WorldSpace; }
    int SortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { _sortingOrder = order; }

    // Zero reference resolution: one canvas unit per pixel.
    Vector2 ReferenceResolution() const { return _referenceResolution; }
    void SetReferenceResolution(const Vector2& r) { _referenceResolution = r; }
    // MatchWidthOrHeight: 0 matches the width, 1 the height, between: blended in log space. Expand: the
    // largest scale at which the whole reference resolution still fits the screen, whatever its shape.
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand };
    ScreenMatchMode GetScreenMatchMode() const { return _matchMode; }
    void SetScreenMatchMode(ScreenMatchMode mode) { _matchMode = mode; }
    float MatchWidthOrHeight() const { return _match; }
    void SetMatchWidthOrHeight(float m) { _match = m; }

    // Screen pixels per canvas unit (1 for world space).
    float ScaleFactor() const;
    // Size in canvas units: the screen divided by the scale factor for screen space, the
    // object's rectangle for world space.
    Vector2 Size() const;
    bool IsRootCanvas() const;

    // Enabled root canvases on active objects, by sorting order then creation.
    static std::vector<Canvas*> RootCanvases(Scene& scene);

private:
    RenderMode _renderMode = RenderMode::ScreenSpaceOverlay;
    int _sortingOrder = 0;
    Vector2 _referenceResolution{1080.0f, 1920.0f};
    float _match = 0.5f;
    ScreenMatchMode _matchMode = ScreenMatchMode::MatchWidthOrHeight;
};

} // namespace engine
