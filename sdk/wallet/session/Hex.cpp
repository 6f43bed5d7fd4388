#include "sdk/wallet/session/Hex.h"

#include <cstring>

namespace VeyraSDK::Scripts::Wallet::Session {

namespace {

// The two upper-case digits of every byte value.
struct DigitPairs {
    char pairs[256][2];
    constexpr DigitPairs() : pairs() {
        constexpr char digits[] = "0123456789ABCDEF";
        for (int b = 0; b < 256; ++b) {
            pairs[b][0] = digits[b >> 4];
            pairs[b][1] = digits[b & 0x0f];
        }
    }
};
constexpr DigitPairs DIGIT_PAIRS;

} // namespace

std::optional<std::vector<uint8_t>> Hex::FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    // Branch-free arithmetic, so the compiler can vectorise it: payloads are kilobytes of hex.
    const auto* in = reinterpret_cast<const uint8_t*>(hex.data());
    unsigned invalid = 0;
    for (size_t i = 0; i < hex.size(); ++i) {
        const uint8_t c = in[i];
        const uint8_t lower = static_cast<uint8_t>(c | 0x20);
        const bool digit = static_cast<uint8_t>(c - '0') < 10;
        const bool letter = static_cast<uint8_t>(lower - 'a') < 6;
        invalid |= static_cast<unsigned>(!(digit || letter));
    }
    if (invalid != 0) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(hex.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // '0'..'9' keep their low nibble; 'A'..'F' and 'a'..'f' have bit 6 set and a low nibble of 1..6.
        const uint8_t high = in[2 * i];
        const uint8_t low = in[2 * i + 1];
        bytes[i] = static_cast<uint8_t>((((high & 0x0f) + 9 * (high >> 6)) << 4) | ((low & 0x0f) + 9 * (low >> 6)));
    }
    return bytes;
}

std::string Hex::ToHex(const uint8_t* data, size_t size, bool includeDashes) {
    if (size == 0) {
        return {};
    }
    const size_t step = includeDashes ? 3 : 2;
    std::string out(size * step - (includeDashes ? 1 : 0), '-');
    char* p = out.data();
    for (size_t i = 0; i < size; ++i, p += step) {
        std::memcpy(p, DIGIT_PAIRS.pairs[data[i]], 2);
    }
    return out;
}

} // namespace VeyraSDK::Scripts::Wallet::Session
