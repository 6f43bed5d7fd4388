#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace VeyraSDK::Scripts {

// An event's parameters: text to text, kept in the order they were added; every consumer reads them in that
// order and nobody changes them on the way.
class EventParameters {
public:
    using Entry = std::pair<std::string, std::string>;

    EventParameters() = default;
    EventParameters(std::initializer_list<Entry> entries) : _entries(entries) {}

    // False (and nothing added) when the key is already there.
    bool Add(std::string key, std::string value);
    bool Contains(std::string_view key) const;
    // The value of the key; empty when absent.
    const std::string& Get(std::string_view key) const;
    const std::vector<Entry>& Entries() const { return _entries; }
    size_t Size() const { return _entries.size(); }
    bool Empty() const { return _entries.empty(); }
    bool operator==(const EventParameters& other) const = default;

private:
    std::vector<Entry> _entries;
};

} // namespace VeyraSDK::Scripts
