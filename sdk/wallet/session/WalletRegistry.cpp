/*
 * Turns the registry's JSON text into a flat list of entries and finds entries in it by name.
 * Parse checks the size and outer shape, then reads the nested texts through TextAt, so a missing
 * or mistyped optional field becomes an empty string and does not cost the whole entry. Find
 * relies on the order Parse kept: the earliest match wins.
 */
#include "sdk/wallet/session/WalletRegistry.h"

#include <nlohmann/json.hpp>

namespace VeyraSDK::Scripts::Wallet::Session {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // Only A to Z are folded, independent of the locale; bytes of non-ASCII characters must
        // match exactly.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::string TextAt(const nlohmann::ordered_json& value, const char* object, const char* name) {
    const auto outer = value.find(object);
    if (outer == value.end() || !outer->is_object()) {
        return {};
    }
    const auto inner = outer->find(name);
    return inner != outer->end() && inner->is_string() ? inner->get<std::string>() : std::string();
}

} // namespace

std::optional<WalletRegistry> WalletRegistry::Parse(std::string_view json, std::string* error) {
    // Checked before parsing, so the parser's work and memory are bounded. A text of exactly
    // MAX_BYTES still passes.
    if (json.size() > MAX_BYTES) {
        *error = "the wallet registry is too large";
        return std::nullopt;
    }
    // ordered_json keeps the file's key order.
    const nlohmann::ordered_json value = nlohmann::ordered_json::parse(json, nullptr, false);
    // With exceptions turned off, a syntax error yields a discarded value, which is not an object,
    // so malformed text ends here too.
    if (!value.is_object()) {
        *error = "the wallet registry is not a JSON object";
        return std::nullopt;
    }
    WalletRegistry registry;
    for (const auto& [key, item] : value.items()) {
        if (!item.is_object() || !item.contains("name") || !item["name"].is_string()) {
            continue;
        }
        const nlohmann::ordered_json& entry = item;
        WalletRegistryEntry e;
        // An entry without a text id of its own takes its key in the outer object.
        e.id = entry.contains("id") && entry["id"].is_string() ? entry["id"].get<std::string>() : key;
        e.name = entry["name"].get<std::string>();
        e.shortName = TextAt(entry, "metadata", "shortName");
        e.nativeLink = TextAt(entry, "mobile", "native");
        e.universalLink = TextAt(entry, "mobile", "universal");
        e.iconSmall = TextAt(entry, "image_url", "sm");
        e.iconMedium = TextAt(entry, "image_url", "md");
        e.iconLarge = TextAt(entry, "image_url", "lg");
        registry._entries.push_back(std::move(e));
    }
    return registry;
}

const WalletRegistryEntry* WalletRegistry::Find(std::string_view walletName) const {
    for (const WalletRegistryEntry& entry : _entries) {
        if (EqualsIgnoringCase(entry.name, walletName) ||
            (!entry.shortName.empty() && EqualsIgnoringCase(entry.shortName, walletName))) {
            // Points into _entries, so it must not be used after the registry is gone.
            return &entry;
        }
    }
    return nullptr;
}

} // namespace VeyraSDK::Scripts::Wallet::Session
