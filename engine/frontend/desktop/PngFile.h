#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine::desktop {

// An 8-bit RGBA picture, rows from the top.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 4
};

// PNG files of screenshots (libpng). Errors come back as text, never as a crash.
class PngFile {
public:
    static bool Write(const std::string& path, const RgbaImage& image, std::string* error);
    // Refuses pictures above maxPixels so that a hostile file cannot ask for a huge allocation.
    static bool Read(const std::string& path, RgbaImage* image, std::string* error,
                     std::int64_t maxPixels = 16 * 1024 * 1024);
};

} // namespace engine::desktop
