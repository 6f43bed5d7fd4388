#include "sdk/wallet/NftMetadataReader.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "sdk/wallet/JsonText.h"

namespace VeyraSDK::Scripts {

namespace {

void ReadText(const nlohmann::json& document, const char* name, std::string& field) {
    if (const nlohmann::json* value = JsonText::FindMember(document, name)) field = JsonText::ToText(*value, name);
}

} // namespace

NftDataPtr NftMetadataReader::Read(std::string_view document) {
    if (document.size() > MAX_DOCUMENT_BYTES) {
        throw std::runtime_error("metadata document larger than " + std::to_string(MAX_DOCUMENT_BYTES) + " bytes");
    }
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(document);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("metadata document is not JSON: ") + e.what());
    }
    if (!json.is_object()) throw std::runtime_error("metadata document is not a JSON object");
    auto data = std::make_shared<NftData>();
    ReadText(json, "name", data->Name);
    ReadText(json, "description", data->Description);
    ReadText(json, "image", data->Image);
    const nlohmann::json* attributes = JsonText::FindMember(json, "attributes");
    if (attributes == nullptr || attributes->is_null()) return data;
    if (!attributes->is_array()) throw std::runtime_error("metadata \"attributes\" is not an array");
    if (attributes->size() > MAX_ATTRIBUTES) throw std::runtime_error("metadata has too many attributes");
    for (const nlohmann::json& item : *attributes) {
        if (item.is_null()) continue;
        if (!item.is_object()) throw std::runtime_error("a metadata attribute is not an object");
        NftAttributes attribute;
        ReadText(item, "trait_type", attribute.Trait_Type);
        ReadText(item, "value", attribute.Value);
        data->Attributes.push_back(std::move(attribute));
    }
    return data;
}

} // namespace VeyraSDK::Scripts
