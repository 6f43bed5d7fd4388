#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

// Remote settings: ints by key, with a notification after each update. Values come from the
// deployment settings, the remote configuration fetch, or tests and the dev stack.
class RemoteSettings {
public:
    using UpdatedHandler = std::function<void()>;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    bool HasKey(std::string_view key) const;

    // Each call is one update: the values change, then every handler runs once.
    void SetInt(std::string_view key, int value);
    void SetValues(const std::map<std::string, int>& values);
    // Takes the integer members of a JSON object (others are skipped); one update.
    void ApplyJson(const nlohmann::json& values);

    // Returns an id for RemoveUpdatedHandler. Handlers run on the thread that made the update.
    int AddUpdatedHandler(UpdatedHandler handler);
    void RemoveUpdatedHandler(int id);

private:
    void NotifyUpdated();

    mutable std::mutex _mutex;
    std::map<std::string, int, std::less<>> _values;
    std::vector<std::pair<int, UpdatedHandler>> _handlers;
    int _nextHandlerId = 1;
};

} // namespace engine
