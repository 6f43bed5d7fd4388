/*
 * Turns the gateway's item text into a record of plain texts. The parsed members are copied
 * through a table of names and target fields, and the first value that can't be a text refuses the
 * whole record.
 */
#include "sdk/wallet/NftItemData.h"

#include "sdk/wallet/JsonText.h"

namespace VeyraSDK::Scripts {

std::optional<NftItemData> NftItemData::FromJson(std::string_view text, std::string* error) {
    auto refuse = [error](std::string reason) -> std::optional<NftItemData> {
        if (error != nullptr) *error = std::move(reason);
        return std::nullopt;
    };
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        return refuse(std::string("item record is not JSON: ") + e.what());
    }
    if (!document.is_object()) return refuse("item record is not a JSON object");
    NftItemData item;
    // The pointers lead into the local item, so it has to stay in place until the loop is done.
    const std::pair<const char*, std::string*> fields[] = {{"dob", &item.DOB},
                                                           {"summonCount", &item.SummonCount},
                                                           {"lastSummoned", &item.LastSummoned},
                                                           {"summonedFrom", &item.SummonedFrom},
                                                           {"summoned", &item.Summoned}};
    for (const auto& [name, field] : fields) {
        const nlohmann::json* value = JsonText::FindMember(document, name);
        // An absent member is no error; its field stays empty, and a missing birth time only shows
        // when DOB is parsed as a number.
        if (value == nullptr) continue;
        std::optional<std::string> text = JsonText::ToText(*value, name, error);
        // ToText() has already been given error for its reason, so refuse() isn't needed.
        if (!text) return std::nullopt;
        *field = std::move(*text);
    }
    return item;
}

} // namespace VeyraSDK::Scripts
