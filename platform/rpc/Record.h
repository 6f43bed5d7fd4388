#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/rpc/RecordIO.h"
#include "platform/rpc/ServiceEnums.h"
#include "platform/rpc/TProtocol.h"
#include "platform/rpc/TProtocolUtil.h"

namespace Solvo::Platform::VQClient {

// One field of a record: its wire id and type, its IDL name, where its value and presence flag live.
template <typename Owner, typename Value, typename Flags> struct FieldOf {
    int16_t id;
    Thrift::Protocol::TType type;
    const char* name;
    Value Owner::*value;
    bool Flags::*flag;
};

namespace RecordDetail {

using Thrift::Protocol::TType;

template <typename T> struct Unwrap { using type = T; };
template <typename T> struct Unwrap<std::optional<T>> { using type = T; };
template <typename T> struct Unwrap<const T*> { using type = T; };

template <typename T> struct IsList : std::false_type {};
template <typename T> struct IsList<std::vector<T>> : std::true_type {};

// The wire type a member's C++ type travels as; a record is anything that reads or writes itself.
template <typename Value> constexpr TType WireTypeOf() {
    using T = typename Unwrap<Value>::type;
    if constexpr (std::is_same_v<T, bool>) {
        return TType::Bool;
    } else if constexpr (std::is_same_v<T, int32_t> || std::is_enum_v<T>) {
        return TType::I32;
    } else if constexpr (std::is_same_v<T, int64_t>) {
        return TType::I64;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return TType::String;
    } else if constexpr (std::is_same_v<T, RecordIO::TextMap> || std::is_same_v<T, OrderedTextMap>) {
        return TType::Map;
    } else if constexpr (IsList<T>::value) {
        return TType::List;
    } else {
        return TType::Struct;
    }
}

template <typename T> bool Present(const T&) { return true; }
template <typename T> bool Present(const std::optional<T>& value) { return value.has_value(); }
template <typename T> bool Present(const T* value) { return value != nullptr; }

template <typename T> const T& Deref(const T& value) { return value; }
template <typename T> const T& Deref(const std::optional<T>& value) { return *value; }
template <typename T> const T& Deref(const T* value) { return *value; }

template <typename T> constexpr bool IsRecord = WireTypeOf<T>() == TType::Struct;

// A value that is not a record, read whole and moved into place.
template <typename T> T ReadPlain(Thrift::Protocol::TProtocol& iprot, const std::stop_token& token) {
    if constexpr (std::is_same_v<T, bool>) {
        return iprot.ReadBoolAsync(token);
    } else if constexpr (std::is_same_v<T, int32_t>) {
        return iprot.ReadI32Async(token);
    } else if constexpr (std::is_enum_v<T>) {
        return static_cast<T>(iprot.ReadI32Async(token));
    } else if constexpr (std::is_same_v<T, int64_t>) {
        return iprot.ReadI64Async(token);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return iprot.ReadStringAsync(token);
    } else if constexpr (std::is_same_v<T, OrderedTextMap>) {
        return RecordIO::ReadOrderedTextMap(iprot, token);
    } else {
        static_assert(std::is_same_v<T, RecordIO::TextMap>, "no reader for this type");
        return RecordIO::ReadTextMap(iprot, token);
    }
}

template <typename T> void ReadValue(Thrift::Protocol::TProtocol& iprot, T& value, const std::stop_token& token) {
    if constexpr (IsRecord<T>) {
        value = T();
        value.ReadAsync(iprot, token);
    } else {
        value = ReadPlain<T>(iprot, token);
    }
}

template <typename T>
void ReadValue(Thrift::Protocol::TProtocol& iprot, std::optional<T>& value, const std::stop_token& token) {
    if constexpr (IsRecord<T>) {
        value.emplace().ReadAsync(iprot, token);
    } else {
        value = ReadPlain<T>(iprot, token);
    }
}

template <typename T>
void WriteValue(Thrift::Protocol::TProtocol& oprot, const T& value, const std::stop_token& token) {
    if constexpr (std::is_same_v<T, bool>) {
        oprot.WriteBoolAsync(value, token);
    } else if constexpr (std::is_same_v<T, int32_t>) {
        oprot.WriteI32Async(value, token);
    } else if constexpr (std::is_enum_v<T>) {
        oprot.WriteI32Async(static_cast<int32_t>(value), token);
    } else if constexpr (std::is_same_v<T, int64_t>) {
        oprot.WriteI64Async(value, token);
    } else if constexpr (std::is_same_v<T, std::string>) {
        oprot.WriteStringAsync(value, token);
    } else if constexpr (std::is_same_v<T, RecordIO::TextMap> || std::is_same_v<T, OrderedTextMap>) {
        RecordIO::WriteTextMap(oprot, value, token);
    } else if constexpr (IsList<T>::value) {
        oprot.WriteListBeginAsync(
            Thrift::Protocol::TList{WireTypeOf<typename T::value_type>(), static_cast<int32_t>(value.size())}, token);
        for (const auto& element : value) {
            WriteValue(oprot, element, token);
        }
        oprot.WriteListEndAsync(token);
    } else {
        value.WriteAsync(oprot, token);
    }
}

template <typename T> std::string ValueText(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return RecordIO::BoolText(value);
    } else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) {
        return std::to_string(value);
    } else if constexpr (std::is_enum_v<T>) {
        return VQClient::ToString(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return value;
    } else if constexpr (std::is_same_v<T, RecordIO::TextMap> || std::is_same_v<T, OrderedTextMap>) {
        return RecordIO::MapText(value);
    } else {
        return value.ToString();
    }
}

} // namespace RecordDetail

// A table entry; the declared wire type is what scripts/check-idl.sh holds against the IDL, and it must be the
// type the member travels as.
template <Thrift::Protocol::TType Type, typename Owner, typename Value, typename Flags>
constexpr FieldOf<Owner, Value, Flags> Field(int16_t id, const char* name, Value Owner::*value, bool Flags::*flag) {
    static_assert(RecordDetail::WireTypeOf<Value>() == Type, "the member does not travel as the declared wire type");
    return {id, Type, name, value, flag};
}

// A record's name and its fields in id order.
template <typename... Fields> struct Schema {
    constexpr Schema(const char* recordName, Fields... table) : name(recordName), fields(table...) {}
    const char* name;
    std::tuple<Fields...> fields;
};
template <typename... Fields> Schema(const char*, Fields...) -> Schema<Fields...>;

// Reading, writing, text form and equality of a record, all driven by Derived::Fields(), a Schema. Readers and
// writers take one nesting level; a field is written when its flag is set and its value present; on reading, a
// field is stored only when both its id and its type match, anything else is skipped.
template <typename Derived> class Record {
public:
    void ReadAsync(Thrift::Protocol::TProtocol& iprot, const std::stop_token& token) {
        using Thrift::Protocol::TType;
        static constexpr auto schema = Derived::Fields();
        Derived& self = static_cast<Derived&>(*this);
        Thrift::Protocol::TProtocolDepthScope depth(iprot);
        iprot.ReadStructBeginAsync(token);
        for (;;) {
            const Thrift::Protocol::TField field = iprot.ReadFieldBeginAsync(token);
            if (field.Type == TType::Stop) {
                break;
            }
            const auto store = [&](const auto& f) {
                if (field.Type != f.type) {
                    return false;
                }
                RecordDetail::ReadValue(iprot, self.*f.value, token);
                self.isset.*f.flag = true;
                return true;
            };
            // Tested on the id alone first, so the compiler can turn the chain into a jump table.
            bool stored = false;
            std::apply([&](const auto&... f) { (void)((field.ID == f.id && (stored = store(f), true)) || ...); },
                       schema.fields);
            if (!stored) {
                Thrift::Protocol::Utilities::TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            iprot.ReadFieldEndAsync(token);
        }
        iprot.ReadStructEndAsync(token);
    }

    void WriteAsync(Thrift::Protocol::TProtocol& oprot, const std::stop_token& token) const {
        static constexpr auto schema = Derived::Fields();
        static const Thrift::Protocol::TStruct header{schema.name};
        const Derived& self = static_cast<const Derived&>(*this);
        Thrift::Protocol::TProtocolDepthScope depth(oprot);
        oprot.WriteStructBeginAsync(header, token);
        std::apply(
            [&](const auto&... f) {
                ((self.isset.*f.flag && RecordDetail::Present(self.*f.value)
                      ? (oprot.WriteFieldBeginAsync(Thrift::Protocol::TField{f.name, f.type, f.id}, token),
                         RecordDetail::WriteValue(oprot, RecordDetail::Deref(self.*f.value), token),
                         oprot.WriteFieldEndAsync(token))
                      : void()),
                 ...);
            },
            schema.fields);
        oprot.WriteFieldStopAsync(token);
        oprot.WriteStructEndAsync(token);
    }

    // "Name(Label: value, ...)" over the set fields; a label is the field name with its first letter raised.
    std::string ToString() const {
        static constexpr auto schema = Derived::Fields();
        const Derived& self = static_cast<const Derived&>(*this);
        RecordIO::TextForm text(schema.name);
        std::apply(
            [&](const auto&... f) {
                ((self.isset.*f.flag && RecordDetail::Present(self.*f.value)
                      ? text.AddField(f.name, RecordDetail::ValueText(RecordDetail::Deref(self.*f.value)))
                      : void()),
                 ...);
            },
            schema.fields);
        return text.Finish();
    }

    // The same fields set, with equal values.
    friend bool operator==(const Derived& a, const Derived& b) { return Equal(a, b); }

protected:
    // What a getter gives for a field whose value is absent: the type's empty value.
    template <typename T> static const T& ValueOf(const std::optional<T>& value) {
        static const T empty{};
        return value ? *value : empty;
    }
    // A setter: the value, and its presence flag raised.
    template <typename T, typename V> static void Assign(T& member, bool& flag, V&& value) {
        member = std::forward<V>(value);
        flag = true;
    }

private:
    static bool Equal(const Derived& a, const Derived& b) {
        static constexpr auto schema = Derived::Fields();
        return a.isset == b.isset &&
               std::apply([&](const auto&... f) { return ((!(a.isset.*f.flag) || a.*f.value == b.*f.value) && ...); },
                          schema.fields);
    }
};

} // namespace Solvo::Platform::VQClient
