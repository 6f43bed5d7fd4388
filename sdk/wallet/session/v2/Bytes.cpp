/*
 * Converts between bytes and hex text and draws random bytes. FromHex reads either case while
 * ToHex writes lower case, so passing a text through both brings it to the form IsLowerHex
 * accepts.
 */
#include "sdk/wallet/session/v2/Bytes.h"

#include <openssl/rand.h>

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

namespace {
int Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

std::string ToHex(const uint8_t* data, size_t size) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        text[2 * i] = DIGITS[data[i] >> 4];
        text[2 * i + 1] = DIGITS[data[i] & 0x0f];
    }
    return text;
}

std::optional<Bytes> FromHex(std::string_view hex, size_t expectedSize) {
    // An expectedSize of 0 switches the length check off, so an empty text then gives empty bytes
    // and not none.
    if (hex.size() % 2 != 0 || (expectedSize != 0 && hex.size() != expectedSize * 2)) return std::nullopt;
    Bytes bytes(hex.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = Digit(hex[2 * i]);
        const int low = Digit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // For example "a7" gives 10 * 16 + 7 = 167.
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return bytes;
}

bool IsLowerHex(std::string_view text, size_t size) {
    if (text.size() != size * 2) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

Bytes RandomBytes(size_t count) {
    Bytes bytes(count);
    // A caller asking for at least one byte can tell failure by the empty result, and must check
    // for it before using the bytes.
    if (count > 0 && RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) return {};
    return bytes;
}

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
