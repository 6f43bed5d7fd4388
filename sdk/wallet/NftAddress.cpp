#include "sdk/wallet/NftAddress.h"

#include "engine/services/WebClient.h"
#include "sdk/wallet/JsonText.h"

namespace VeyraSDK::Scripts {

namespace {

std::optional<std::string> Fail(std::string* error, std::string why) {
    if (error != nullptr) *error = std::move(why);
    return std::nullopt;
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
