#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace Solvo::Platform::Thrift::Protocol {

// Decoding of received text: well-formed UTF-8 is kept as it is; every malformed sequence becomes one
// U+FFFD replacement character, so a bad reply never yields invalid text.
class Utf8 {
public:
    static std::string Decode(const uint8_t* bytes, size_t size);
    // Most received text is short ASCII: that is checked here, the rest out of line.
    static bool IsValid(const uint8_t* bytes, size_t size) {
        size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            if ((word & 0x8080808080808080ull) != 0) {
                return IsValidFrom(bytes, size, i);
            }
        }
        for (; i < size; ++i) {
            if (bytes[i] >= 0x80) {
                return IsValidFrom(bytes, size, i);
            }
        }
        return true;
    }

private:
    static bool IsValidFrom(const uint8_t* bytes, size_t size, size_t from);
};

} // namespace Solvo::Platform::Thrift::Protocol
