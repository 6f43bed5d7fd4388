// Decodes arbitrary bytes as a downloaded picture. A result must be an error text or a picture
// within the limits whose pixel buffer matches its size; anything else is a bug. The bytes are
// decoded as they come and again with every chunk checksum made right: nearly every mutation
// breaks a checksum, and the decoder would refuse it before reading any further.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzScratchDir.h"
#include "engine/services/PictureDecoder.h"

VEYRA_FUZZ_STRICT_UBSAN

namespace {

uint32_t Crc32(const uint8_t* data, size_t size) {
    static const auto table = [] {
        std::array<uint32_t, 256> made{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1u) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            }
            made[n] = c;
        }
        return made;
    }();
    uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i) {
        crc = table[(crc ^ data[i]) & 0xffu] ^ (crc >> 8);
    }
    return crc ^ 0xffffffffu;
}

uint32_t ReadBigEndian(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Rewrites the checksum of every whole chunk after the signature; false when none changed.
bool FixChecksums(std::string& bytes) {
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    bool changed = false;
    size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const uint32_t length = ReadBigEndian(p + at);
        if (length > bytes.size() - at - 12) {
            break;
        }
        const size_t crcAt = at + 8 + length;
        const uint32_t crc = Crc32(p + at + 4, 4 + length);
        if (ReadBigEndian(p + crcAt) != crc) {
            p[crcAt] = static_cast<uint8_t>(crc >> 24);
            p[crcAt + 1] = static_cast<uint8_t>(crc >> 16);
            p[crcAt + 2] = static_cast<uint8_t>(crc >> 8);
            p[crcAt + 3] = static_cast<uint8_t>(crc);
            changed = true;
        }
        at = crcAt + 4;
    }
    return changed;
}

void DecodeAndCheck(std::string_view bytes) {
    // The default pixel budget equals the fuzzer's malloc limit, so a legitimately decodable
    // 4096x4096 picture would look like a finding; half the budget keeps every other check as shipped.
    engine::PictureLimits limits;
    limits.maxDecodedBytes = 32u << 20;
    const engine::PictureDecoder decoder(limits);

    std::string error;
    const auto picture = decoder.Decode(bytes, &error);
    if (!picture) {
        if (error.empty()) {
            std::abort(); // a refusal must say why
        }
        return;
    }
    if (picture->width <= 0 || picture->height <= 0 || picture->width > limits.maxWidth ||
        picture->height > limits.maxHeight ||
        picture->rgba.size() != static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height) * 4u ||
        picture->rgba.size() > limits.maxDecodedBytes) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    DecodeAndCheck(bytes);
    if (FixChecksums(bytes)) {
        DecodeAndCheck(bytes);
    }
    return 0;
}
