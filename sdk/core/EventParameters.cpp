/*
 * Keeps entries in a vector searched front to back, so if the initializer list repeated a key, Get
 * returns its first value.
 */
#include "sdk/core/EventParameters.h"

namespace VeyraSDK::Scripts {

bool EventParameters::Add(std::string key, std::string value) {
    if (Contains(key)) return false;
    _entries.emplace_back(std::move(key), std::move(value));
    return true;
}

bool EventParameters::Contains(std::string_view key) const {
    for (const Entry& e : _entries)
        if (e.first == key) return true;
    return false;
}

const std::string& EventParameters::Get(std::string_view key) const {
    // Static, so the reference returned for an absent key outlives the call.
    static const std::string empty;
    for (const Entry& e : _entries)
        if (e.first == key) return e.second;
    return empty;
}

} // namespace VeyraSDK::Scripts
