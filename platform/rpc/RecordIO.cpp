#include "platform/rpc/RecordIO.h"

#include <cctype>
#include <iterator>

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
            map.emplace_hint(map.end(), std::move(key), std::move(value));
        } else {
            map.insert_or_assign(std::move(key), std::move(value));
        }
    }
    iprot.ReadMapEndAsync(token);
    return map;
}

void RecordIO::WriteTextMap(Thrift::Protocol::TProtocol& oprot, const TextMap& map, const std::stop_token& token) {
    oprot.WriteMapBeginAsync(TMap{TType::String, TType::String, static_cast<int32_t>(map.size())}, token);
    for (const auto& [key, value] : map) {
        oprot.WriteStringAsync(key, token);
        oprot.WriteStringAsync(value, token);
    }
    oprot.WriteMapEndAsync(token);
}

std::string RecordIO::MapText(const TextMap& map) {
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

RecordIO::TextForm::TextForm(const char* recordName) : _text(recordName) { _text += '('; }

void RecordIO::TextForm::AddField(const char* fieldName, const std::string& value) {
    if (!_first) {
        _text += ", ";
    }
    _first = false;
    if (*fieldName != '\0') {
        _text += static_cast<char>(std::toupper(static_cast<unsigned char>(*fieldName)));
        _text += fieldName + 1;
    }
    _text += ": ";
    _text += value;
}

std::string RecordIO::TextForm::Finish() {
    _text += ')';
    return std::move(_text);
}

} // namespace Solvo::Platform::VQClient
