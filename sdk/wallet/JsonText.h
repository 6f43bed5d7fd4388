#pragma once
// Small helpers for reading outside JSON documents into text fields, the way the SDK's records take them:
// member names compared without regard to case, texts as they are, numbers and booleans as their text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace VeyraSDK::Scripts::JsonText {

// ASCII case-insensitive equality (member names are matched whatever the locale).
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// The member of the object whose name matches without regard to case (the first such), or null.
const nlohmann::json* FindMember(const nlohmann::json& object, std::string_view name);
// A text field's value: a text as it is, a number in its JSON form, a boolean as "True"/"False", null as empty.
// None for an object or an array, with the reason (naming the field) in error.
std::optional<std::string> ToText(const nlohmann::json& value, std::string_view field, std::string* error);
// A decimal 64-bit integer, with surrounding blanks and one sign allowed; none for anything else.
std::optional<int64_t> ParseInt64(std::string_view text);
// The same for a 32-bit integer.
std::optional<int32_t> ParseInt32(std::string_view text);

} // namespace VeyraSDK::Scripts::JsonText
