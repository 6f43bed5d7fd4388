// Decodes arbitrary bytes as a downloaded picture. A result must be an error text or a picture
// within the limits whose pixel buffer matches its size; anything else is a bug.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzScratchDir.h"
#include "engine/services/PictureDecoder.h"

VEYRA_FUZZ_STRICT_UBSAN

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The default pixel budget equals the fuzzer's malloc limit, so a legitimately decodable
    // 4096x4096 picture would look like a finding; half the budget keeps every other check as shipped.
    engine::PictureLimits limits;
    limits.maxDecodedBytes = 32u << 20;
    const engine::PictureDecoder decoder(limits);

    std::string error;
    const auto picture = decoder.Decode(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!picture) {
        if (error.empty()) {
            std::abort();  // a refusal must say why
        }
        return 0;
    }
    if (picture->width <= 0 || picture->height <= 0 || picture->width > limits.maxWidth ||
        picture->height > limits.maxHeight ||
        picture->rgba.size() != static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height) * 4u ||
        picture->rgba.size() > limits.maxDecodedBytes) {
        std::abort();
    }
    return 0;
}
