#pragma once

namespace engine {

// The size of the surface the game is drawn on, in pixels. Set by the frontend.
class Screen {
public:
    int Width() const { return _width; }
    int Height() const { return _height; }
    float Dpi() const { return _dpi; }
    void SetSize(int width, int height) {
        _width = width > 1 ? width : 1;
        _height = height > 1 ? height : 1;
    }
    void SetDpi(float dpi) { _dpi = dpi; }

private:
    int _width = 1080;
    int _height = 1920;
    float _dpi = 160.0f;
};

} // namespace engine
