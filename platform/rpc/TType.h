/*
 * Numeric codes for value types and message kinds.
 */
#pragma once

#include <cstdint>

namespace Solvo::Platform::Thrift::Protocol::Entities {

// Wire type codes, one byte each.
enum class TType : uint8_t {
    // Marks the end of a struct's fields and never stands for a value.
    Stop = 0,
    Void = 1,
    Bool = 2,
    Byte = 3,
    Double = 4,
    I16 = 6,
    I32 = 8,
    I64 = 10,
    String = 11,
    Struct = 12,
    Map = 13,
    Set = 14,
    List = 15,
};

// Numbering starts at 1, so a zero byte matches none of these.
enum class TMessageType : uint8_t {
    Call = 1,
    Reply = 2,
    Exception = 3,
    Oneway = 4,
};

} // namespace Solvo::Platform::Thrift::Protocol::Entities
