/*
 * Checks UTF-8 and repairs it. SequenceLength judges one sequence, and its sign tells the two
 * callers whether to go on or to treat the bytes as malformed. Decode copies well-formed input
 * whole and walks it sequence by sequence only when the check fails.
 */
#include "platform/rpc/Utf8.h"

#include <cstring>

namespace Solvo::Platform::Thrift::Protocol {

namespace {

const char REPLACEMENT[] = "\xEF\xBF\xBD";

// Length of the well-formed sequence at bytes[i], or the length of its maximal invalid prefix as a
// negative number (at least -1).
int SequenceLength(const uint8_t* bytes, size_t size, size_t i) {
    const uint8_t b0 = bytes[i];
    if (b0 < 0x80) {
        return 1;
    }
    // Continuation bytes to expect; lo and hi bound the first of them only.
    int need = 0;
    uint8_t lo = 0x80;
    uint8_t hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 == 0xE0) {
        need = 2;
        // Lower second bytes would encode a character that fits in two bytes.
        lo = 0xA0;
    } else if (b0 >= 0xE1 && b0 <= 0xEC) {
        need = 2;
    } else if (b0 == 0xED) {
        need = 2;
        // Higher second bytes would give the surrogates U+D800 to U+DFFF.
        hi = 0x9F;
    } else if (b0 >= 0xEE && b0 <= 0xEF) {
        need = 2;
    } else if (b0 == 0xF0) {
        need = 3;
        lo = 0x90;
    } else if (b0 >= 0xF1 && b0 <= 0xF3) {
        need = 3;
    } else if (b0 == 0xF4) {
        need = 3;
        // Keeps the result at or below U+10FFFF.
        hi = 0x8F;
    } else {
        return -1;
    }
    // Counts the bytes accepted so far. For E2 82 41, E2 and 82 pass and 41 does not, so the
    // result is -2; Decode writes one replacement and goes on at 41.
    int taken = 1;
    for (int k = 0; k < need; ++k) {
        const size_t at = i + 1 + static_cast<size_t>(k);
        if (at >= size) {
            return -taken;
        }
        const uint8_t b = bytes[at];
        const uint8_t min = k == 0 ? lo : 0x80;
        const uint8_t max = k == 0 ? hi : 0xBF;
        if (b < min || b > max) {
            return -taken;
        }
        ++taken;
    }
    return taken;
}

} // namespace

// The start must lie on a sequence boundary; IsValid passes a position with only ASCII before it.
bool Utf8::IsValidFrom(const uint8_t* bytes, size_t size, size_t from) {
    size_t i = from;
    while (i < size) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        const int n = SequenceLength(bytes, size, i);
        if (n < 0) {
            return false;
        }
        i += static_cast<size_t>(n);
    }
    return true;
}

std::string Utf8::Decode(const uint8_t* bytes, size_t size) {
    if (IsValid(bytes, size)) {
        return std::string(reinterpret_cast<const char*>(bytes), size);
    }
    std::string out;
    // A replacement takes three bytes and may stand for a single bad one, so the output can
    // outgrow the input; the string then grows as needed.
    out.reserve(size + 8);
    size_t i = 0;
    while (i < size) {
        const int n = SequenceLength(bytes, size, i);
        if (n > 0) {
            out.append(reinterpret_cast<const char*>(bytes + i), static_cast<size_t>(n));
            i += static_cast<size_t>(n);
        } else {
            out.append(REPLACEMENT);
            i += static_cast<size_t>(-n);
        }
    }
    return out;
}

} // namespace Solvo::Platform::Thrift::Protocol
