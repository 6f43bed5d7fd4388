#pragma once

#include <map>
#include <stop_token>
#include <string>

#include "platform/rpc/OrderedTextMap.h"
#include "platform/rpc/TProtocol.h"

namespace Solvo::Platform::VQClient {

// What the service records share: text maps on the wire and the pieces of their text forms.
class RecordIO {
public:
    using TextMap = std::map<std::string, std::string>;

    static TextMap ReadTextMap(Thrift::Protocol::TProtocol& iprot, const std::stop_token& token);
    static void WriteTextMap(Thrift::Protocol::TProtocol& oprot, const TextMap& map, const std::stop_token& token);
    // In the order received; a repeated key keeps its first place and the last value.
    static OrderedTextMap ReadOrderedTextMap(Thrift::Protocol::TProtocol& iprot, const std::stop_token& token);
    static void WriteTextMap(Thrift::Protocol::TProtocol& oprot, const OrderedTextMap& map,
                             const std::stop_token& token);

    static const char* BoolText(bool value) { return value ? "True" : "False"; }
    static std::string MapText(const TextMap& map);
    static std::string MapText(const OrderedTextMap& map);

    // "Name(Label: value, Label: value)"
    class TextForm {
    public:
        explicit TextForm(const char* recordName);
        // The label is the field name with its first letter raised.
        void AddField(const char* fieldName, const std::string& value);
        std::string Finish();

    private:
        std::string _text;
        bool _first = true;
    };
};

} // namespace Solvo::Platform::VQClient
