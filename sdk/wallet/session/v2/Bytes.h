#pragma once
// Byte strings of the v2 session and their lower-case hex text, the form keys and topics travel in.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

using Bytes = std::vector<uint8_t>;

std::string ToHex(const uint8_t* data, size_t size);
inline std::string ToHex(const Bytes& bytes) { return ToHex(bytes.data(), bytes.size()); }
// Lower-case or upper-case digit pairs; none for an odd length, another character, or (when expectedSize is
// not 0) a different byte count.
std::optional<Bytes> FromHex(std::string_view hex, size_t expectedSize = 0);
// True for exactly 2*size lower-case hex digits (the form peers check keys and topics in).
bool IsLowerHex(std::string_view text, size_t size);
// Random bytes from OpenSSL; empty when the generator fails (no session can be made then).
Bytes RandomBytes(size_t count);

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
