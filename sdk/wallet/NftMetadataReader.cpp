/*
 * Builds an NftData record from a metadata document in one pass: size check, parse, the three text
 * fields, then the attributes. Any refusal gives up the whole record, so a caller gets either a
 * complete one or null.
 */
#include "sdk/wallet/NftMetadataReader.h"

#include <nlohmann/json.hpp>

#include "sdk/wallet/JsonText.h"

namespace VeyraSDK::Scripts {

namespace {

// False only for a value that can't be a text. An absent member returns true and leaves the field
// as it was, so no member is mandatory.
bool ReadText(const nlohmann::json& document, const char* name, std::string& field, std::string* error) {
    const nlohmann::json* value = JsonText::FindMember(document, name);
    if (value == nullptr) return true;
    std::optional<std::string> text = JsonText::ToText(*value, name, error);
    if (!text) return false;
    field = std::move(*text);
    return true;
}

NftDataPtr Refuse(std::string* error, std::string reason) {
    if (error != nullptr) *error = std::move(reason);
    return nullptr;
}

} // namespace

NftDataPtr NftMetadataReader::Read(std::string_view document, std::string* error) {
    // Checked before parsing, so an oversized document costs no parsing work; exactly 1,048,576
    // bytes still pass.
    if (document.size() > MAX_DOCUMENT_BYTES) {
        return Refuse(error, "metadata document larger than " + std::to_string(MAX_DOCUMENT_BYTES) + " bytes");
    }
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(document);
    } catch (const nlohmann::json::exception& e) {
        return Refuse(error, std::string("metadata document is not JSON: ") + e.what());
    }
    if (!json.is_object()) return Refuse(error, "metadata document is not a JSON object");
    auto data = std::make_shared<NftData>();
    // Stops at the first bad field, so error names that one.
    if (!ReadText(json, "name", data->Name, error) || !ReadText(json, "description", data->Description, error) ||
        !ReadText(json, "image", data->Image, error)) {
        return nullptr;
    }
    const nlohmann::json* attributes = JsonText::FindMember(json, "attributes");
    if (attributes == nullptr || attributes->is_null()) return data;
    if (!attributes->is_array()) return Refuse(error, "metadata \"attributes\" is not an array");
    // Null entries count towards the limit although the loop skips them: 1000 entries pass, 1001
    // refuse the document.
    if (attributes->size() > MAX_ATTRIBUTES) return Refuse(error, "metadata has too many attributes");
    for (const nlohmann::json& item : *attributes) {
        if (item.is_null()) continue;
        if (!item.is_object()) return Refuse(error, "a metadata attribute is not an object");
        NftAttributes attribute;
        if (!ReadText(item, "trait_type", attribute.Trait_Type, error) ||
            !ReadText(item, "value", attribute.Value, error)) {
            return nullptr;
        }
        // Document order and repeated trait types are kept.
        data->Attributes.push_back(std::move(attribute));
    }
    return data;
}

} // namespace VeyraSDK::Scripts
