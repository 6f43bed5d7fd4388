#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// An RGBA8 picture in memory, rows bottom to top.
class Texture {
public:
    // How a frontend samples it when drawn at another size: Point keeps hard pixel edges (codes to scan).
    enum class FilterMode { Bilinear, Point };

    Texture() = default;
    Texture(std::string name, int width, int height);

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    int Width() const { return _width; }
    int Height() const { return _height; }
    // Width x height x 4 bytes.
    const std::vector<uint8_t>& Pixels() const { return _pixels; }
    // Replaces the picture; refuses (false) when the byte count does not match the size.
    bool SetPixels(int width, int height, std::vector<uint8_t> rgba);
    // Grows with every change, so a frontend knows when to upload again.
    uint64_t Version() const { return _version; }
    FilterMode Filter() const { return _filter; }
    void SetFilter(FilterMode filter) {
        _filter = filter;
        ++_version;
    }

private:
    std::string _name;
    int _width = 0;
    int _height = 0;
    std::vector<uint8_t> _pixels;
    uint64_t _version = 0;
    FilterMode _filter = FilterMode::Bilinear;
};

} // namespace engine
