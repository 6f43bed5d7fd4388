#pragma once
// Where an NFT's metadata or picture is fetched from. Addresses come from the contract and from metadata
// documents, so from outside: http and https go as they are, "ipfs://CID/path" goes through the IPFS gateway
// setting ("ipfsGateway", e.g. "https://ipfs.io/ipfs/"), and anything else is refused with the reason.
#include <optional>
#include <string>
#include <string_view>

namespace VeyraSDK::Scripts {

struct NftAddress {
    static std::optional<std::string> Resolve(std::string_view address, std::string_view ipfsGateway,
                                              std::string* error);
};

} // namespace VeyraSDK::Scripts
