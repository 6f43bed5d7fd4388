/*
 * Turns chained calls into an expected byte sequence: the append methods return the same object,
 * so a test writes a message piece by piece in wire order and then reads bytes.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Builds wire bytes for the tables: big-endian integers and length-prefixed strings.
class WireBytes {
public:
    WireBytes& U8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    WireBytes& I16(int16_t v) {
        const uint16_t u = static_cast<uint16_t>(v);
        return U8(static_cast<uint8_t>(u >> 8)).U8(static_cast<uint8_t>(u));
    }
    // Takes 64 bits so that an unsigned pattern such as 0x80010001 can be passed as a positive
    // number; the cast keeps the low 32 bits, so -1 becomes FF FF FF FF.
    WireBytes& I32(int64_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        return U8(static_cast<uint8_t>(u >> 24))
            .U8(static_cast<uint8_t>(u >> 16))
            .U8(static_cast<uint8_t>(u >> 8))
            .U8(static_cast<uint8_t>(u));
    }
    WireBytes& I64(int64_t v) {
        const uint64_t u = static_cast<uint64_t>(v);
        for (int i = 0; i < 8; ++i) {
            U8(static_cast<uint8_t>(u >> (56 - 8 * i)));
        }
        return *this;
    }
    WireBytes& Raw(const std::string& text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    WireBytes& Str(const std::string& text) { return I32(static_cast<int64_t>(text.size())).Raw(text); }
    WireBytes& Field(uint8_t type, int16_t id) { return U8(type).I16(id); }
    WireBytes& Stop() { return U8(0); }
    WireBytes& Append(const std::vector<uint8_t>& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    // Strict message header.
    WireBytes& Message(const std::string& name, uint8_t type, int32_t seq) {
        // The type fills the low byte of the first word: type 1 gives 80 01 00 01.
        return I32(static_cast<int64_t>(0x80010000u | type)).Str(name).I32(seq);
    }

    std::vector<uint8_t> bytes;
};
