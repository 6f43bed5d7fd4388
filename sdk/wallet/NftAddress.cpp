#include "sdk/wallet/NftAddress.h"

#include <algorithm>

#include "engine/services/WebClient.h"
#include "sdk/wallet/JsonText.h"

namespace VeyraSDK::Scripts {

namespace {

std::optional<std::string> Fail(std::string* error, std::string why) {
    if (error != nullptr) *error = std::move(why);
    return std::nullopt;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-escapes decoded once; a stray "%" stays as it is.
std::string DecodeOnce(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// An IPFS path stays below the gateway's path: no "." or ".." segment, written plainly or percent-encoded (once
// or twice), and no encoded or back slash that a server might take for a separator.
bool StaysBelowTheGateway(std::string_view path) {
    const std::string once = DecodeOnce(path);
    const std::string twice = DecodeOnce(once);
    for (const std::string* text : {&once, &twice}) {
        if (text->find('\\') != std::string::npos) return false;
        size_t start = 0;
        while (start <= text->size()) {
            size_t end = text->find('/', start);
            if (end == std::string::npos) end = text->size();
            const std::string_view segment(text->data() + start, end - start);
            if (segment == "." || segment == "..") return false;
            start = end + 1;
        }
    }
    // A slash that only appears after decoding would be a separator the address did not show.
    return std::count(once.begin(), once.end(), '/') == std::count(path.begin(), path.end(), '/') &&
           std::count(twice.begin(), twice.end(), '/') == std::count(path.begin(), path.end(), '/');
}

} // namespace

std::optional<std::string> NftAddress::Resolve(std::string_view address, std::string_view ipfsGateway,
                                               std::string* error) {
    constexpr std::string_view IPFS = "ipfs://";
    if (address.size() >= IPFS.size() && JsonText::EqualsIgnoreCase(address.substr(0, IPFS.size()), IPFS)) {
        std::string_view path = address.substr(IPFS.size());
        // "ipfs://ipfs/CID" is a common mistake for "ipfs://CID".
        if (path.substr(0, 5) == "ipfs/") path.remove_prefix(5);
        if (path.empty() || path.front() == '/') return Fail(error, "IPFS address without a content id");
        if (!StaysBelowTheGateway(path)) return Fail(error, "IPFS address leaves the gateway's path");
        if (ipfsGateway.empty()) return Fail(error, "an ipfs:// address needs the \"ipfsGateway\" setting");
        std::string resolved(ipfsGateway);
        if (resolved.back() != '/') resolved += '/';
        resolved += path;
        if (!engine::WebClient::IsAllowedUrl(resolved, error)) return std::nullopt;
        return resolved;
    }
    if (!engine::WebClient::IsAllowedUrl(address, error)) return std::nullopt;
    return std::string(address);
}

} // namespace VeyraSDK::Scripts
