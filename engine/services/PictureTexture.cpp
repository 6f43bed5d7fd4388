/*
 * Prepares decoded pixels for a Texture in up to two passes over plain byte buffers. MakeTexture()
 * first rejects a picture whose buffer does not match its dimensions, then shrinks it if a side
 * exceeds the limit, and lastly reverses the row order. Shrinking first means the flip copies only
 * the rows that remain.
 */
#include "engine/services/PictureTexture.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// Area average with premultiplied alpha, so transparent pixels lend no colour to their neighbours.
std::vector<uint8_t> ScaledDown(const DecodedPicture& picture, int width, int height) {
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
    for (int oy = 0; oy < height; ++oy) {
        // Each output row covers source rows y0 up to but not including y1: 5 rows into 2 gives
        // 0-1 and 2-4, with no gap or overlap. The 64-bit product keeps large sizes from
        // overflowing.
        const int y0 = static_cast<int>(static_cast<int64_t>(oy) * picture.height / height);
        // At least one row is taken, so count is never zero below.
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<int64_t>(oy + 1) * picture.height / height));
        for (int ox = 0; ox < width; ++ox) {
            const int x0 = static_cast<int>(static_cast<int64_t>(ox) * picture.width / width);
            const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<int64_t>(ox + 1) * picture.width / width));
            uint64_t r = 0, g = 0, b = 0, a = 0;
            for (int y = y0; y < y1; ++y) {
                const uint8_t* p = picture.rgba.data() + (static_cast<size_t>(y) * picture.width + x0) * 4;
                for (int x = x0; x < x1; ++x, p += 4) {
                    r += uint64_t(p[0]) * p[3];
                    g += uint64_t(p[1]) * p[3];
                    b += uint64_t(p[2]) * p[3];
                    a += p[3];
                }
            }
            const uint64_t count = uint64_t(y1 - y0) * uint64_t(x1 - x0);
            uint8_t* q = out.data() + (static_cast<size_t>(oy) * width + ox) * 4;
            // Dividing by the alpha sum undoes the weighting. Opaque red beside a fully
            // transparent pixel gives r = 65025 and a = 255, so red stays 255 while alpha averages
            // to 127. A wholly transparent block has no colour to recover and becomes zero.
            q[0] = a == 0 ? 0 : static_cast<uint8_t>(r / a);
            q[1] = a == 0 ? 0 : static_cast<uint8_t>(g / a);
            q[2] = a == 0 ? 0 : static_cast<uint8_t>(b / a);
            q[3] = static_cast<uint8_t>(a / count);
        }
    }
    return out;
}

} // namespace

std::shared_ptr<Texture> MakeTexture(const DecodedPicture& picture, std::string name, int maxSide) {
    // The scaling and the flip index the buffer by width and height alone, so its size must match
    // exactly.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() != static_cast<size_t>(picture.width) * 4 * static_cast<size_t>(picture.height)) {
        return nullptr;
    }
    int width = picture.width;
    int height = picture.height;
    std::vector<uint8_t> scaled;
    const uint8_t* pixels = picture.rgba.data();
    if (maxSide > 0 && (width > maxSide || height > maxSide)) {
        // The tighter side decides: 1000x500 with maxSide 256 scales by 0.256 to 256x128. The
        // clamp keeps a thin picture visible, as 4000x2 would otherwise round to a height of 0.
        const double scale = std::min(double(maxSide) / width, double(maxSide) / height);
        width = std::clamp(static_cast<int>(width * scale + 0.5), 1, maxSide);
        height = std::clamp(static_cast<int>(height * scale + 0.5), 1, maxSide);
        scaled = ScaledDown(picture, width, height);
        pixels = scaled.data();
    }
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> flipped(row * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Row 0 lands in the last row of the buffer and the last row in the first.
        std::memcpy(flipped.data() + static_cast<size_t>(height - 1 - y) * row, pixels + static_cast<size_t>(y) * row,
                    row);
    }
    auto texture = std::make_shared<Texture>();
    texture->SetName(std::move(name));
    texture->SetPixels(width, height, std::move(flipped));
    return texture;
}

} // namespace engine
