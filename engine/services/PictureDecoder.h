#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct PictureLimits {
    int maxWidth = 4096;
    int maxHeight = 4096;
    size_t maxDecodedBytes = 64u << 20;

    // A picture shown on screen (an NFT picture, a wallet's icon) is a few hundred pixels wide: 1024 square
    // serves any of them, and a decoded one then takes at most 4 MiB however few bytes claimed it.
    static PictureLimits ForScreen() { return {1024, 1024, 4u << 20}; }
};

// 8-bit RGBA pixels, rows from top to bottom.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// PNG pictures to RGBA. Outside bytes: a corrupt or oversized picture gives an error, and the
// dimensions are checked before anything is allocated for the pixels.
class PictureDecoder {
public:
    explicit PictureDecoder(PictureLimits limits = {}) : _limits(limits) {}

    std::optional<DecodedPicture> Decode(std::string_view bytes, std::string* error) const;
    const PictureLimits& Limits() const { return _limits; }

private:
    PictureLimits _limits;
};

} // namespace engine
