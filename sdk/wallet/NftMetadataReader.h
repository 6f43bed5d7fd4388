#pragma once
// Reads an NFT's metadata document (the JSON object at its token URI): name, description, image and attributes
// (objects with trait_type and value), member names compared without regard to case, other members ignored.
// Only those four fields come from the document: ids, owner, balance and reward state are the SDK's own.
#include <cstddef>
#include <string>
#include <string_view>

#include "sdk/core/NftData.h"

namespace VeyraSDK::Scripts {

struct NftMetadataReader {
    static constexpr size_t MAX_DOCUMENT_BYTES = 1u << 20;
    static constexpr size_t MAX_ATTRIBUTES = 1000;

    // A new record; none, with the reason in error, for a document that is not a JSON object or whose fields
    // have the wrong shape.
    static NftDataPtr Read(std::string_view document, std::string* error);
};

} // namespace VeyraSDK::Scripts
