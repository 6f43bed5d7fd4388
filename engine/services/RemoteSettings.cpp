/*
 * Keeps integer settings in a map guarded by a mutex and tells registered handlers after each
 * update. SetInt and SetValues change the map under the lock, release it, and only then call
 * NotifyUpdated; ApplyJson filters a JSON object and goes through SetValues. That order matters
 * because the mutex is not recursive: a handler that reads a setting would otherwise lock it twice
 * on one thread.
 */
#include "engine/services/RemoteSettings.h"

#include <cstdint>
#include <limits>

namespace engine {

int RemoteSettings::GetInt(std::string_view key, int defaultValue) const {
    std::lock_guard lock(_mutex);
    const auto found = _values.find(key);
    return found == _values.end() ? defaultValue : found->second;
}

bool RemoteSettings::HasKey(std::string_view key) const {
    std::lock_guard lock(_mutex);
    return _values.find(key) != _values.end();
}

void RemoteSettings::SetInt(std::string_view key, int value) {
    {
        std::lock_guard lock(_mutex);
        _values.insert_or_assign(std::string(key), value);
    }
    NotifyUpdated();
}

// Merges into the map: keys absent from the argument keep their values. One notification follows
// the whole batch, even an empty one.
void RemoteSettings::SetValues(const std::map<std::string, int>& values) {
    {
        std::lock_guard lock(_mutex);
        for (const auto& [key, value] : values) {
            _values.insert_or_assign(key, value);
        }
    }
    NotifyUpdated();
}

void RemoteSettings::ApplyJson(const nlohmann::json& values) {
    std::map<std::string, int> ints;
    if (values.is_object()) {
        for (const auto& [key, value] : values.items()) {
            // Unsigned numbers are compared as they are: beyond 63 bits they would wrap as int64.
            if (value.is_number_unsigned()) {
                // An out-of-range number such as 3000000000 is dropped, not clamped, so the key
                // keeps its earlier value.
                if (value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max())) {
                    ints[key] = value.get<int>();
                }
            } else if (value.is_number_integer() && value.get<int64_t>() >= std::numeric_limits<int>::min() &&
                       value.get<int64_t>() <= std::numeric_limits<int>::max()) {
                ints[key] = value.get<int>();
            }
        }
    }
    SetValues(ints);
}

int RemoteSettings::AddUpdatedHandler(UpdatedHandler handler) {
    std::lock_guard lock(_mutex);
    _handlers.emplace_back(_nextHandlerId, std::move(handler));
    // Read and advanced under the lock, so two threads cannot get the same id.
    return _nextHandlerId++;
}

void RemoteSettings::RemoveUpdatedHandler(int id) {
    std::lock_guard lock(_mutex);
    for (auto it = _handlers.begin(); it != _handlers.end(); ++it) {
        if (it->first == id) {
            _handlers.erase(it);
            return;
        }
    }
}

void RemoteSettings::NotifyUpdated() {
    // A copy, so that a handler may add or remove handlers.
    std::vector<std::pair<int, UpdatedHandler>> handlers;
    {
        std::lock_guard lock(_mutex);
        // A handler removed during this round may still run in it, and one added runs from the
        // next update on.
        handlers = _handlers;
    }
    for (const auto& entry : handlers) {
        entry.second();
    }
}

} // namespace engine
