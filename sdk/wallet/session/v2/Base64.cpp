/*
 * Encodes bytes as base64 in two alphabets and decodes the padded standard form. Both encoders
 * share Encode and differ only in alphabet and padding. Decoding looks characters up in a table
 * built at compile time, handles all groups but the last in a plain loop, and treats the last one
 * separately because only it may hold '='.
 */
#include "sdk/wallet/session/v2/Base64.h"

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

namespace {

constexpr const char STANDARD[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr const char URL[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string Encode(const uint8_t* data, size_t size, const char* alphabet, bool pad) {
    std::string text;
    // Rounds up to whole groups: 4 bytes reserve 8 characters. Without padding the text may end up
    // shorter.
    text.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        // Three bytes make one 24-bit number, cut into four 6-bit indices from the top.
        const uint32_t n = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
        text.push_back(alphabet[(n >> 18) & 63]);
        text.push_back(alphabet[(n >> 12) & 63]);
        text.push_back(alphabet[(n >> 6) & 63]);
        text.push_back(alphabet[n & 63]);
    }
    const size_t rest = size - i;
    if (rest > 0) {
        // The absent bytes count as zero bits. The single byte 0x4D gives indices 19 and 16, so
        // "TQ", followed by "==" when padded.
        const uint32_t n = (uint32_t{data[i]} << 16) | (rest == 2 ? uint32_t{data[i + 1]} << 8 : 0);
        text.push_back(alphabet[(n >> 18) & 63]);
        text.push_back(alphabet[(n >> 12) & 63]);
        if (rest == 2) text.push_back(alphabet[(n >> 6) & 63]);
        if (pad) text.append(rest == 1 ? "==" : "=");
    }
    return text;
}

// -1 outside the standard alphabet; '=' is handled by the caller.
struct DecodeTable {
    int8_t values[256];
    // All slots start at -1 so that, after the second loop, only the 64 alphabet characters hold a
    // value of 0 or more.
    constexpr DecodeTable() : values() {
        for (int c = 0; c < 256; ++c)
            values[c] = -1;
        for (int i = 0; i < 64; ++i)
            values[static_cast<uint8_t>(STANDARD[i])] = static_cast<int8_t>(i);
    }
};
constexpr DecodeTable DECODE{};

} // namespace

std::string Base64Encode(const uint8_t* data, size_t size) { return Encode(data, size, STANDARD, true); }

std::string Base64UrlEncode(const uint8_t* data, size_t size) { return Encode(data, size, URL, false); }

std::optional<Bytes> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    // A non-empty text has at least four characters here, so the subtraction cannot wrap. "TQ=="
    // gives 4 / 4 * 3 - 2 = 1 byte.
    Bytes out(text.size() / 4 * 3 - padding);
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    const size_t full = text.empty() ? 0 : text.size() - 4; // the last quantum may carry padding
    size_t o = 0;
    int bad = 0;
    for (size_t i = 0; i < full; i += 4) {
        const int a = DECODE.values[in[i]], b = DECODE.values[in[i + 1]];
        const int c = DECODE.values[in[i + 2]], d = DECODE.values[in[i + 3]];
        // Errors are gathered here and tested once after the loop, which keeps the loop free of
        // branches. Bytes written from a bad group are dropped with out.
        bad |= a | b | c | d; // any -1 sets the sign bit
        const uint32_t n = (static_cast<uint32_t>(a) << 18) | (static_cast<uint32_t>(b) << 12) |
                           (static_cast<uint32_t>(c) << 6) | static_cast<uint32_t>(d);
        out[o++] = static_cast<uint8_t>(n >> 16);
        out[o++] = static_cast<uint8_t>(n >> 8);
        out[o++] = static_cast<uint8_t>(n);
    }
    if (bad < 0) return std::nullopt;
    if (!text.empty()) {
        uint32_t n = 0;
        for (size_t j = 0; j < 4; ++j) {
            const uint8_t c = in[full + j];
            // '=' counts as zero only in the trailing places counted as padding. In "ab=c" the
            // count is 1 but '=' stands at place 2, so the table's -1 rejects it.
            const int v = (c == '=' && j >= 4 - padding) ? 0 : DECODE.values[c];
            if (v < 0) return std::nullopt;
            n = (n << 6) | static_cast<uint32_t>(v);
        }
        out[o++] = static_cast<uint8_t>(n >> 16);
        // Each padding character stands for one byte that was never there, so it is not written.
        if (padding < 2) out[o++] = static_cast<uint8_t>(n >> 8);
        if (padding < 1) out[o++] = static_cast<uint8_t>(n);
    }
    return out;
}

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
