// Reads arbitrary bytes as an NFT metadata document through NftMetadataReader::Read, the reader of the NFT
// refresh, resolves the picture address it names, and reads the same bytes as a gateway answer, an item record
// and an association list. A refusal is none with a reason, never a throw; a document read fills only the
// metadata fields, never more attributes than the bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzScratchDir.h"
#include "sdk/wallet/EvmGateway.h"
#include "sdk/wallet/NftAddress.h"
#include "sdk/wallet/NftContractReader.h"
#include "sdk/wallet/NftItemData.h"
#include "sdk/wallet/NftMetadataReader.h"

VEYRA_FUZZ_STRICT_UBSAN

using namespace VeyraSDK::Scripts;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string reason;
    if (const NftDataPtr nft = NftMetadataReader::Read(bytes, &reason)) {
        if (!nft->NftId.empty() || !nft->OwnerAddress.empty() || nft->Rewardable || nft->NftBalance != "0" ||
            nft->RemainingRewardWindow != 0 || nft->NftTexture) {
            std::abort(); // a document must not reach the SDK's own fields
        }
        if (nft->Attributes.size() > NftMetadataReader::MAX_ATTRIBUTES) std::abort();
        std::string error;
        const std::optional<std::string> address =
            NftAddress::Resolve(nft->Image, "https://ipfs.example/ipfs/", &error);
        if (!address && error.empty()) std::abort();
        if (address && address->rfind("http", 0) != 0) std::abort();
    } else if (reason.empty()) {
        std::abort();
    }
    reason.clear();
    if (!WebEvmGateway::ReadAnswer(bytes, &reason) && reason.empty()) std::abort();
    reason.clear();
    if (!NftItemData::FromJson(bytes, &reason) && reason.empty()) std::abort();
    const std::vector<std::string> ids =
        NftContractReader::SplitAssociations(NftContractReader::CleanAssociations(std::string(bytes)));
    if (ids.empty()) std::abort();
    return 0;
}
