#include "sdk/wallet/NftItemData.h"

#include <stdexcept>

#include "sdk/wallet/JsonText.h"

namespace VeyraSDK::Scripts {

NftItemData NftItemData::FromJson(std::string_view text) {
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("item record is not JSON: ") + e.what());
    }
    if (!document.is_object()) throw std::runtime_error("item record is not a JSON object");
    NftItemData item;
    const std::pair<const char*, std::string*> fields[] = {{"dob", &item.DOB},
                                                           {"summonCount", &item.SummonCount},
                                                           {"lastSummoned", &item.LastSummoned},
                                                           {"summonedFrom", &item.SummonedFrom},
                                                           {"summoned", &item.Summoned}};
    for (const auto& [name, field] : fields) {
        if (const nlohmann::json* value = JsonText::FindMember(document, name)) *field = JsonText::ToText(*value, name);
    }
    return item;
}

} // namespace VeyraSDK::Scripts
