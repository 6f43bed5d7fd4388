/*
 * Turns 16 bytes into UUID text; the bytes are the caller's own or two 64-bit words from a
 * generator.
 */
#include "engine/core/Uuid.h"

namespace engine {

std::string FormatUuidV4(std::array<uint8_t, 16> bytes) {
    bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static const char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            out += '-';
        }
        // High half first: 0x4F is written "4f".
        out += DIGITS[bytes[i] >> 4];
        out += DIGITS[bytes[i] & 0x0F];
    }
    return out;
}

std::string NewUuidV4(std::mt19937_64& random) {
    std::array<uint8_t, 16> bytes;
    for (size_t i = 0; i < bytes.size(); i += 8) {
        const uint64_t word = random();
        for (size_t j = 0; j < 8; ++j) {
            // Shifts take the lowest byte first, so a seed repeats its text on machines of either
            // byte order.
            bytes[i + j] = uint8_t(word >> (8 * j));
        }
    }
    return FormatUuidV4(bytes);
}

} // namespace engine
