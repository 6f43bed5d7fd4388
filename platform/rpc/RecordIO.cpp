/*
 * Moves string-to-string maps between a Thrift protocol and memory, either sorted by key or in
 * arrival order, and builds the text forms of records. Both readers take the map header, then as
 * many key and value pairs as it counts, then the map end, which leaves the protocol just past the
 * map. Writing and map text go through one template apiece for the two map types, so their layouts
 * stay alike.
 */
#include "platform/rpc/RecordIO.h"

#include <cctype>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Solvo::Platform::VQClient {

using Thrift::Protocol::TMap;
using Thrift::Protocol::TType;

RecordIO::TextMap RecordIO::ReadTextMap(Thrift::Protocol::TProtocol& iprot, const std::stop_token& token) {
    TextMap map;
    const TMap header = iprot.ReadMapBeginAsync(token);
    for (int32_t i = 0; i < header.Count; ++i) {
        std::string key = iprot.ReadStringAsync(token);
        std::string value = iprot.ReadStringAsync(token);
        // Writers send keys in order: a key after the last one goes at the end with one comparison. Anything
        // else takes the general road, where a repeated key keeps the last value.
        if (map.empty() || std::prev(map.end())->first < key) {
            // For keys a, c, b the first two come here and b does not, as c < b is false.
            map.emplace_hint(map.end(), std::move(key), std::move(value));
        } else {
            map.insert_or_assign(std::move(key), std::move(value));
        }
    }
    iprot.ReadMapEndAsync(token);
    return map;
}

namespace {
template <class Map>
void WriteEntries(Thrift::Protocol::TProtocol& oprot, const Map& map, const std::stop_token& token) {
    oprot.WriteMapBeginAsync(TMap{TType::String, TType::String, static_cast<int32_t>(map.size())}, token);
    for (const auto& [key, value] : map) {
        oprot.WriteStringAsync(key, token);
        oprot.WriteStringAsync(value, token);
    }
    oprot.WriteMapEndAsync(token);
}

template <class Map> std::string EntriesText(const Map& map) {
    std::string text = "{";
    bool first = true;
    for (const auto& [key, value] : map) {
        if (!first) {
            text += ", ";
        }
        first = false;
        text += key;
        text += ": ";
        text += value;
    }
    text += "}";
    return text;
}
} // namespace

void RecordIO::WriteTextMap(Thrift::Protocol::TProtocol& oprot, const TextMap& map, const std::stop_token& token) {
    WriteEntries(oprot, map, token);
}

void RecordIO::WriteTextMap(Thrift::Protocol::TProtocol& oprot, const OrderedTextMap& map,
                            const std::stop_token& token) {
    WriteEntries(oprot, map, token);
}

OrderedTextMap RecordIO::ReadOrderedTextMap(Thrift::Protocol::TProtocol& iprot, const std::stop_token& token) {
    const TMap header = iprot.ReadMapBeginAsync(token);
    std::vector<std::pair<std::string, std::string>> entries;
    bool increasing = true; // then no key repeats
    for (int32_t i = 0; i < header.Count; ++i) {
        std::string key = iprot.ReadStringAsync(token);
        std::string value = iprot.ReadStringAsync(token);
        // Neighbours are enough: if each key is strictly above the one before, no two are equal.
        // Keys a, b, b clear the flag at the second b.
        if (!entries.empty() && !(entries.back().first < key)) increasing = false;
        entries.emplace_back(std::move(key), std::move(value));
    }
    iprot.ReadMapEndAsync(token);
    OrderedTextMap map;
    map.reserve(entries.size());
    if (increasing) {
        for (auto& [key, value] : entries)
            map.append_new(std::move(key), std::move(value));
        return map;
    }
    // Linear in the entries whatever a peer repeats.
    std::unordered_map<std::string_view, size_t> last;
    // Later places overwrite earlier ones, so b=1, a=2, b=3 leaves b at 2 and a at 1. The keys
    // here are views into entries, which must not grow while they are in use.
    for (size_t i = 0; i < entries.size(); ++i)
        last[entries[i].first] = i;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto it = last.find(entries[i].first);
        if (it == last.end()) continue; // an earlier place took it
        const size_t from = it->second;
        // Erased before the move below, since the stored view points at this very string. In the
        // example b takes the value 3 from place 2, a follows, and place 2 then finds nothing.
        last.erase(it);
        map.append_new(std::move(entries[i].first), std::move(entries[from].second));
    }
    return map;
}

std::string RecordIO::MapText(const TextMap& map) { return EntriesText(map); }

std::string RecordIO::MapText(const OrderedTextMap& map) { return EntriesText(map); }

RecordIO::TextForm::TextForm(const char* recordName) : _text(recordName) { _text += '('; }

void RecordIO::TextForm::AddField(const char* fieldName, const std::string& value) {
    if (!_first) {
        _text += ", ";
    }
    _first = false;
    // An empty name has no letter to raise, and fieldName + 1 would point past its terminator.
    if (*fieldName != '\0') {
        _text += static_cast<char>(std::toupper(static_cast<unsigned char>(*fieldName)));
        _text += fieldName + 1;
    }
    _text += ": ";
    _text += value;
}

std::string RecordIO::TextForm::Finish() {
    _text += ')';
    // Moves the text out, so a form is good for one Finish, with no fields added after it.
    return std::move(_text);
}

} // namespace Solvo::Platform::VQClient
