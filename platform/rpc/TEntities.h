#pragma once

#include <cstdint>
#include <string>

#include "platform/rpc/TType.h"

// The protocol's plain value records: message, struct, field and container headers.
namespace Solvo::Platform::Thrift::Protocol::Entities {

struct TMessage {
    std::string Name;
    TMessageType Type = TMessageType::Call;
    int32_t SeqID = 0;
};

struct TStruct {
    std::string Name;
};

struct TField {
    const char* Name = nullptr; // absent when read from the wire; writers pass a literal
    TType Type = TType::Stop;
    int16_t ID = 0;
};

struct TList {
    TType ElementType = TType::Stop;
    int32_t Count = 0;
};

struct TSet {
    TType ElementType = TType::Stop;
    int32_t Count = 0;
};

struct TMap {
    TType KeyType = TType::Stop;
    TType ValueType = TType::Stop;
    int32_t Count = 0;
};

} // namespace Solvo::Platform::Thrift::Protocol::Entities
