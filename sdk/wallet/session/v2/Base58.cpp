/*
 * Converts between bytes and base-58 text by treating the input as one large number and changing
 * its base digit by digit. Leading zeros do not affect a number's value, so both directions count
 * them apart and put them back. The work grows with the square of the length, which suits short
 * inputs such as keys.
 */
#include "sdk/wallet/session/v2/Base58.h"

#include <algorithm>

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

namespace {
constexpr const char ALPHABET[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
} // namespace

std::string Base58Encode(const Bytes& bytes) {
    size_t zeros = 0;
    while (zeros < bytes.size() && bytes[zeros] == 0)
        ++zeros;
    // Base-58 digits, least significant first: repeated division of the big-endian number.
    std::vector<uint8_t> digits;
    for (size_t i = zeros; i < bytes.size(); ++i) {
        // Each byte multiplies the number so far by 256 and adds itself. For {1, 0} the digits go
        // from [1] to [24, 4], since 256 = 4 * 58 + 24, and the text is "5R".
        int carry = bytes[i];
        for (uint8_t& digit : digits) {
            carry += digit * 256;
            digit = static_cast<uint8_t>(carry % 58);
            carry /= 58;
        }
        while (carry > 0) {
            digits.push_back(static_cast<uint8_t>(carry % 58));
            carry /= 58;
        }
    }
    std::string text(zeros, '1');
    for (auto it = digits.rbegin(); it != digits.rend(); ++it)
        text.push_back(ALPHABET[*it]);
    return text;
}

std::optional<Bytes> Base58Decode(std::string_view text) {
    size_t ones = 0;
    while (ones < text.size() && text[ones] == '1')
        ++ones;
    std::vector<uint8_t> bytes; // least significant first
    for (size_t i = ones; i < text.size(); ++i) {
        // The search stops after 58 characters, so the literal's closing NUL is not taken for a
        // digit.
        const char* found = std::find(ALPHABET, ALPHABET + 58, text[i]);
        if (found == ALPHABET + 58) return std::nullopt;
        int carry = static_cast<int>(found - ALPHABET);
        for (uint8_t& byte : bytes) {
            carry += byte * 58;
            byte = static_cast<uint8_t>(carry & 0xff);
            carry >>= 8;
        }
        while (carry > 0) {
            bytes.push_back(static_cast<uint8_t>(carry & 0xff));
            carry >>= 8;
        }
    }
    // Each leading '1' returns as a zero byte, so "112" gives {0, 0, 1}. Empty text gives empty
    // bytes, not none.
    Bytes out(ones, 0);
    out.insert(out.end(), bytes.rbegin(), bytes.rend());
    return out;
}

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
