#pragma once
// Hexadecimal text for the cipher's byte strings: read in either case, written in upper case.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VeyraSDK::Scripts::Wallet::Session {

struct Hex {
    // Pairs of digits to bytes; none for an odd length or a character that is not a hex digit.
    static std::optional<std::vector<uint8_t>> FromHex(std::string_view hex);
    // Upper-case digit pairs, separated by "-" only when includeDashes is true.
    static std::string ToHex(const uint8_t* data, size_t size, bool includeDashes = false);
    static std::string ToHex(const std::vector<uint8_t>& data, bool includeDashes = false) {
        return ToHex(data.data(), data.size(), includeDashes);
    }
};

} // namespace VeyraSDK::Scripts::Wallet::Session
