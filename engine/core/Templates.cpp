/*
 * Keeps builders in a map sorted by name, which the lookups search with a string_view directly.
 */
#include "engine/core/Templates.h"

namespace engine {

void Templates::Register(std::string name, Builder builder) { _builders[std::move(name)] = std::move(builder); }

bool Templates::Has(std::string_view name) const { return _builders.find(name) != _builders.end(); }

// The pointer aims into the map's own entry, so registering other names leaves it valid.
const Templates::Builder* Templates::Find(std::string_view name) const {
    auto it = _builders.find(name);
    return it == _builders.end() ? nullptr : &it->second;
}

std::vector<std::string> Templates::Names() const {
    std::vector<std::string> out;
    for (const auto& entry : _builders) {
        out.push_back(entry.first);
    }
    return out;
}

} // namespace engine
