/*
 * Reads past a value that the caller does not want, so that the input stands at whatever follows
 * it. The type code picks the matching read; structs, maps, sets and lists recurse into their
 * parts with the same protocol and token. Depth is counted on the protocol, so skipping adds to
 * the levels the caller already holds.
 */
#include "platform/rpc/TProtocolUtil.h"

#include <string>

#include "platform/rpc/OperationCanceledException.h"
#include "platform/rpc/TProtocolException.h"

namespace Solvo::Platform::Thrift::Protocol::Utilities {

using Entities::TType;

void TProtocolUtil::SkipAsync(TProtocol& protocol, TType type, const std::stop_token& token) {
    // Checked again for each nested value, so a stop request ends a long container between
    // elements.
    if (token.stop_requested()) {
        throw OperationCanceledException();
    }
    // Nesting counts, not width: skipping a list from depth 0 holds level 1, and each element goes
    // to 2 and back to 1, however many there are.
    TProtocolDepthScope depth(protocol);
    switch (type) {
    case TType::Bool:
        protocol.ReadBoolAsync(token);
        return;
    case TType::Byte:
        protocol.ReadByteAsync(token);
        return;
    case TType::I16:
        protocol.ReadI16Async(token);
        return;
    case TType::I32:
        protocol.ReadI32Async(token);
        return;
    case TType::I64:
        protocol.ReadI64Async(token);
        return;
    case TType::Double:
        protocol.ReadDoubleAsync(token);
        return;
    case TType::String:
        // Read as binary because the bytes are dropped anyway, and this code does not tell text
        // from binary.
        protocol.ReadBinaryAsync(token);
        return;
    case TType::Struct: {
        protocol.ReadStructBeginAsync(token);
        for (;;) {
            const TField field = protocol.ReadFieldBeginAsync(token);
            // Stop has no value and no field end, so the loop leaves before both.
            if (field.Type == TType::Stop) {
                break;
            }
            SkipAsync(protocol, field.Type, token);
            protocol.ReadFieldEndAsync(token);
        }
        protocol.ReadStructEndAsync(token);
        return;
    }
    case TType::Map: {
        const TMap map = protocol.ReadMapBeginAsync(token);
        // A count of zero or less skips no pairs, and the map end is still read.
        for (int32_t i = 0; i < map.Count; ++i) {
            SkipAsync(protocol, map.KeyType, token);
            SkipAsync(protocol, map.ValueType, token);
        }
        protocol.ReadMapEndAsync(token);
        return;
    }
    case TType::Set: {
        const TSet set = protocol.ReadSetBeginAsync(token);
        for (int32_t i = 0; i < set.Count; ++i) {
            SkipAsync(protocol, set.ElementType, token);
        }
        protocol.ReadSetEndAsync(token);
        return;
    }
    case TType::List: {
        const TList list = protocol.ReadListBeginAsync(token);
        for (int32_t i = 0; i < list.Count; ++i) {
            SkipAsync(protocol, list.ElementType, token);
        }
        protocol.ReadListEndAsync(token);
        return;
    }
    default:
        break;
    }
    // Reached by codes without a case above; Void, for instance, gives "Unknown data type 1". The
    // length of such a value is unknown, so reading cannot go on.
    throw TProtocolException(TProtocolException::INVALID_DATA,
                             "Unknown data type " + std::to_string(static_cast<int>(type)));
}

} // namespace Solvo::Platform::Thrift::Protocol::Utilities
