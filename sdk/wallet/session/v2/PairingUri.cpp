/*
 * Writes and reads the text that hands a pairing topic and its symmetric key to a wallet. Parsing
 * first cuts the text at the first "@" and "?", checks version and topic, then walks the
 * parameters and finally checks that the required ones were there. The first failure ends the
 * parse with a fixed reason, so no part of the URI gets into the error text.
 */
#include "sdk/wallet/session/v2/PairingUri.h"

#include <charconv>

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

std::string PairingUri::ToString() const {
    std::string uri = "wc:" + topic + "@2?";
    // An expiry of 0 or less is left out, so reading the text back gives 0.
    if (expiryTimestamp > 0) uri += "expiryTimestamp=" + std::to_string(expiryTimestamp) + "&";
    return uri + "relay-protocol=" + relayProtocol + "&symKey=" + ToHex(symKey);
}

std::optional<PairingUri> PairingUri::Parse(std::string_view uri, std::string* error) {
    const auto fail = [error](const char* why) {
        *error = why;
        return std::nullopt;
    };
    if (uri.rfind("wc:", 0) != 0) return fail("not a wc: URI");
    const size_t at = uri.find('@');
    const size_t query = uri.find('?');
    if (at == std::string_view::npos || query == std::string_view::npos || query < at) {
        return fail("no version or no parameters");
    }
    if (uri.substr(at + 1, query - at - 1) != "2") return fail("not version 2");
    PairingUri parsed;
    parsed.topic = std::string(uri.substr(3, at - 3));
    if (!IsLowerHex(parsed.topic, 32)) return fail("the topic is not 64 hex digits");
    // Drops the member's default "irn"; otherwise a URI without relay-protocol would pass the
    // check after the loop.
    parsed.relayProtocol.clear();
    std::string_view rest = uri.substr(query + 1);
    while (!rest.empty()) {
        const size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        // Without a further "&" the rest becomes empty and the loop ends; substr(amp + 1) on npos
        // would wrap to 0 and repeat the same pair for ever.
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        const size_t eq = pair.find('=');
        // Pieces without "=" and unknown keys are skipped; of a repeated key the last value
        // counts.
        if (eq == std::string_view::npos) continue;
        const std::string_view key = pair.substr(0, eq);
        const std::string_view value = pair.substr(eq + 1);
        if (key == "symKey") {
            std::optional<Bytes> symKey = FromHex(value, 32);
            if (!symKey) return fail("the symKey is not 64 hex digits");
            parsed.symKey = std::move(*symKey);
        } else if (key == "relay-protocol") {
            parsed.relayProtocol = std::string(value);
        } else if (key == "expiryTimestamp") {
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), parsed.expiryTimestamp);
            // from_chars stops at the first non-digit, so "12x" parses as 12 with end at "x";
            // comparing end rejects it.
            if (ec != std::errc() || end != value.data() + value.size()) return fail("the expiry is not a number");
        }
    }
    if (parsed.symKey.empty()) return fail("no symKey");
    if (parsed.relayProtocol.empty()) return fail("no relay protocol");
    return parsed;
}

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
