#pragma once
// A text-to-text map that keeps its entries in the order they were added: an analytics event's parameters travel
// in the order the game gave them. Lookups are linear; these maps hold a handful of entries.
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Solvo::Platform::VQClient {

class OrderedTextMap {
public:
    using value_type = std::pair<std::string, std::string>;
    using const_iterator = std::vector<value_type>::const_iterator;

    OrderedTextMap() = default;
    OrderedTextMap(std::initializer_list<value_type> entries) {
        for (const value_type& e : entries)
            insert_or_assign(e.first, e.second);
    }
    // A sorted map's entries, in its order.
    OrderedTextMap(const std::map<std::string, std::string>& map) : _entries(map.begin(), map.end()) {}

    // A key that is there keeps its place and takes the new value; a new one goes at the end.
    void insert_or_assign(std::string key, std::string value) {
        for (value_type& e : _entries) {
            if (e.first == key) {
                e.second = std::move(value);
                return;
            }
        }
        _entries.emplace_back(std::move(key), std::move(value));
    }
    // Appends without looking for the key: for callers that know it is new.
    void append_new(std::string key, std::string value) { _entries.emplace_back(std::move(key), std::move(value)); }
    const std::string& at(std::string_view key) const {
        for (const value_type& e : _entries)
            if (e.first == key) return e.second;
        throw std::out_of_range("no such key");
    }
    size_t count(std::string_view key) const {
        for (const value_type& e : _entries)
            if (e.first == key) return 1;
        return 0;
    }
    void reserve(size_t n) { _entries.reserve(n); }
    size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    const_iterator begin() const { return _entries.begin(); }
    const_iterator end() const { return _entries.end(); }
    // Order counts: the same entries in another order are another map on the wire.
    bool operator==(const OrderedTextMap& other) const = default;

private:
    std::vector<value_type> _entries;
};

} // namespace Solvo::Platform::VQClient
