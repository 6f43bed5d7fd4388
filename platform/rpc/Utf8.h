#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Solvo::Platform::Thrift::Protocol {

// Decoding of received text: well-formed UTF-8 is kept as it is; every malformed sequence becomes one
// U+FFFD replacement character, so a bad reply never yields invalid text.
class Utf8 {
public:
    static std::string Decode(const uint8_t* bytes, size_t size);
    static bool IsValid(const uint8_t* bytes, size_t size);
};

} // namespace Solvo::Platform::Thrift::Protocol
