/*
 * Lenient reading of JSON whose member names vary in case and whose values may be texts, numbers
 * or booleans. FindMember locates a value, ToText brings it to text and the integer parsers read
 * such text strictly, giving none rather than a partial number.
 */
#include "sdk/wallet/JsonText.h"

#include <charconv>

namespace VeyraSDK::Scripts::JsonText {

namespace {

// Folds ASCII letters only, whatever the locale; other bytes must match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

template <class T> std::optional<T> ParseInteger(std::string_view text) {
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return std::nullopt;
    const size_t end = text.find_last_not_of(" \t\r\n") + 1;
    std::string_view digits = text.substr(begin, end - begin);
    // from_chars does not accept a leading plus, so it is removed first: " +42 " gives 42. The
    // second sign check stops "+-5" from being read as -5.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) return std::nullopt;
    }
    T value = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The first test catches text without digits and values out of range for T; the second catches
    // leftovers, as in "12a".
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
    return value;
}

} // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// An exact name wins over one differing in case; otherwise the first match in iteration order is
// taken. The pointer refers into object and is valid only while that is alive and unchanged.
const nlohmann::json* FindMember(const nlohmann::json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    const auto exact = object.find(name);
    if (exact != object.end()) return &*exact;
    for (const auto& [key, value] : object.items()) {
        if (EqualsIgnoreCase(key, name)) return &value;
    }
    return nullptr;
}

std::optional<std::string> ToText(const nlohmann::json& value, std::string_view field, std::string* error) {
    if (value.is_string()) return value.get<std::string>();
    // Null reads as empty text, not as an error; only objects, arrays and other non-scalar values
    // are refused.
    if (value.is_null()) return std::string();
    if (value.is_boolean()) return std::string(value.get<bool>() ? "True" : "False");
    if (value.is_number()) return value.dump();
    if (error != nullptr) *error = "\"" + std::string(field) + "\" must be a text, a number or a boolean";
    return std::nullopt;
}

std::optional<int64_t> ParseInt64(std::string_view text) { return ParseInteger<int64_t>(text); }

// 2147483648 gives none here but is accepted by ParseInt64.
std::optional<int32_t> ParseInt32(std::string_view text) { return ParseInteger<int32_t>(text); }

} // namespace VeyraSDK::Scripts::JsonText
