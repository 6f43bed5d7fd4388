/*
 * Builds the UUID from two 64-bit draws of the caller's generator, whose state therefore decides
 * the text.
 */
#include "sdk/analytics/Uuid.h"

#include <cstdint>

namespace VeyraSDK::Scripts::Analytics {

std::string NewUuidV4(std::mt19937_64& random) {
    uint8_t bytes[16];
    for (int i = 0; i < 16; i += 8) {
        const uint64_t word = random();
        for (int j = 0; j < 8; ++j)
            bytes[i + j] = uint8_t(word >> (8 * j));
    }
    // Byte 6 is printed right after the second hyphen: 0xAB becomes 0x4B, so the third group
    // starts with "4".
    bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

} // namespace VeyraSDK::Scripts::Analytics
