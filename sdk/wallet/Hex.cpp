/*
 * Converts between bytes and hexadecimal text: reading takes either letter case, writing gives
 * upper case.
 */
#include "sdk/wallet/Hex.h"

namespace VeyraSDK::Scripts {

namespace {

int DigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

// All or nothing: an odd length or one bad character gives none, while empty text gives an empty
// vector. "7F" becomes 7 * 16 + 15 = 127. Dashes and a "0x" prefix are refused, so dashed output
// of ToHex cannot be read back.
std::optional<std::vector<uint8_t>> Hex::FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(hex.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = DigitValue(hex[2 * i]);
        const int low = DigitValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return bytes;
}

std::string Hex::ToHex(const uint8_t* data, size_t size, bool includeDashes) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    // Two bytes with dashes, such as "1A-2B", need 5 characters; 3 per byte reserves 6.
    out.reserve(size * (includeDashes ? 3 : 2));
    for (size_t i = 0; i < size; ++i) {
        if (includeDashes && i > 0) {
            out.push_back('-');
        }
        out.push_back(DIGITS[data[i] >> 4]);
        out.push_back(DIGITS[data[i] & 0x0f]);
    }
    return out;
}

} // namespace VeyraSDK::Scripts
