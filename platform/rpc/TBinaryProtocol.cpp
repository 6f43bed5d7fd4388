/*
 * Encodes and decodes Thrift's binary format: big-endian fixed-width values, with strings and
 * binaries behind a four-byte length. A value writer gets its destination from Out, fills it and
 * passes it to Send, so no other write may come between the two. Reads take a pointer from
 * ReadFixed, which may be the scratch buffer that a later read or write reuses, so its bytes must
 * be used first. A requested stop makes the value writers return without writing, while reads and
 * the End methods throw.
 */
#include "platform/rpc/TBinaryProtocol.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/rpc/OperationCanceledException.h"
#include "platform/rpc/TProtocolException.h"
#include "platform/rpc/TTransportException.h"
#include "platform/rpc/Utf8.h"

namespace Solvo::Platform::Thrift::Protocol {

using Entities::TMessageType;
using Transport::TTransportException;

const TStruct TBinaryProtocol::AnonymousStruct{""};
// Type Stop marks the end of a struct's fields; ID 0 is a placeholder, because no id follows the
// stop byte on the wire.
const TField TBinaryProtocol::StopField{nullptr, TType::Stop, 0};

namespace {

void PutI16(uint8_t* out, int16_t v) {
    const uint16_t u = static_cast<uint16_t>(v);
    out[0] = static_cast<uint8_t>(u >> 8);
    out[1] = static_cast<uint8_t>(u);
}

void PutI32(uint8_t* out, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    out[0] = static_cast<uint8_t>(u >> 24);
    out[1] = static_cast<uint8_t>(u >> 16);
    out[2] = static_cast<uint8_t>(u >> 8);
    out[3] = static_cast<uint8_t>(u);
}

void PutI64(uint8_t* out, int64_t v) {
    const uint64_t u = static_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<uint8_t>(u >> (56 - 8 * i));
    }
}

// The bytes are promoted to int before shifting, and the casts through uint16_t restore the sign:
// FF FE gives 0xFFFE, which is -2.
int16_t GetI16(const uint8_t* in) { return static_cast<int16_t>(static_cast<uint16_t>((in[0] << 8) | in[1])); }

// Each byte is widened to uint32_t before its shift; as a promoted int, a first byte of 0x80 or
// more shifted by 24 would reach the sign bit.
int32_t GetI32(const uint8_t* in) {
    return static_cast<int32_t>((static_cast<uint32_t>(in[0]) << 24) | (static_cast<uint32_t>(in[1]) << 16) |
                                (static_cast<uint32_t>(in[2]) << 8) | static_cast<uint32_t>(in[3]));
}

int64_t GetI64(const uint8_t* in) {
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i) {
        u = (u << 8) | in[i];
    }
    return static_cast<int64_t>(u);
}

} // namespace

TBinaryProtocol::TBinaryProtocol(std::unique_ptr<TTransport> transport, bool strictRead, bool strictWrite)
    : TProtocol(std::move(transport)),
      _strictRead(strictRead),
      _strictWrite(strictWrite) {}

void TBinaryProtocol::ThrowIfCanceled(const std::stop_token& token) {
    if (token.stop_requested()) {
        throw OperationCanceledException();
    }
}

// Writes the header in one of two layouts, both of which ReadMessageBeginAsync parses when strict
// reading is off. Strict puts a version and type word first, then name and sequence id; the other
// puts name, type byte and sequence id.
void TBinaryProtocol::WriteMessageBeginAsync(const TMessage& message, const std::stop_token& token) {
    if (token.stop_requested()) {
        return;
    }
    if (_strictWrite) {
        // VERSION_1 has its top bit set, so the word is negative as an int32; a type value of 1
        // gives 0x80010001. That sign is how a reader tells it from a name length, which is never
        // negative.
        WriteI32Async(static_cast<int32_t>(VERSION_1 | static_cast<uint32_t>(message.Type)), token);
        WriteStringAsync(message.Name, token);
        WriteI32Async(message.SeqID, token);
        return;
    }
    WriteStringAsync(message.Name, token);
    WriteByteAsync(static_cast<int8_t>(message.Type), token);
    WriteI32Async(message.SeqID, token);
}

// The format has no end markers for messages, fields or containers, and a struct ends with the
// field stop byte, so the End writers only check for a stop request.
void TBinaryProtocol::WriteMessageEndAsync(const std::stop_token& token) { ThrowIfCanceled(token); }
void TBinaryProtocol::WriteStructBeginAsync(const TStruct&, const std::stop_token& token) { ThrowIfCanceled(token); }
void TBinaryProtocol::WriteStructEndAsync(const std::stop_token& token) { ThrowIfCanceled(token); }

// The field's name is not sent; the id alone identifies the field. For id 5 the type byte comes
// first, then 00 05.
void TBinaryProtocol::WriteFieldBeginAsync(const TField& field, const std::stop_token& token) {
    if (token.stop_requested()) {
        return;
    }
    // Type and id in one transport write.
    uint8_t* out = Out(3);
    out[0] = static_cast<uint8_t>(field.Type);
    PutI16(out + 1, field.ID);
    Send(out, 3, token);
}

void TBinaryProtocol::WriteFieldEndAsync(const std::stop_token& token) { ThrowIfCanceled(token); }

void TBinaryProtocol::WriteFieldStopAsync(const std::stop_token& token) {
    if (token.stop_requested()) {
        return;
    }
    WriteByteAsync(static_cast<int8_t>(TType::Stop), token);
}

void TBinaryProtocol::WriteMapBeginAsync(const TMap& map, const std::stop_token& token) {
    if (token.stop_requested()) {
        return;
    }
    uint8_t* out = Out(2);
    out[0] = static_cast<uint8_t>(map.KeyType);
    out[1] = static_cast<uint8_t>(map.ValueType);
    Send(out, 2, token);
    WriteI32Async(map.Count, token);
}

void TBinaryProtocol::WriteMapEndAsync(const std::stop_token& token) { ThrowIfCanceled(token); }

void TBinaryProtocol::WriteListBeginAsync(const TList& list, const std::stop_token& token) {
    if (token.stop_requested()) {
        return;
    }
    uint8_t* out = Out(5);
    out[0] = static_cast<uint8_t>(list.ElementType);
    PutI32(out + 1, list.Count);
    Send(out, 5, token);
}

void TBinaryProtocol::WriteListEndAsync(const std::stop_token& token) { ThrowIfCanceled(token); }

void TBinaryProtocol::WriteBoolAsync(bool value, const std::stop_token& token) {
    if (token.stop_requested()) {
        return;
    }
    WriteByteAsync(value ? 1 : 0, token);
}

void TBinaryProtocol::WriteByteAsync(int8_t value, const std::stop_token& token) {
    if (token.stop_requested()) {
        return;
    }
    uint8_t* out = Out(1);
    out[0] = static_cast<uint8_t>(value);
    Send(out, 1, token);
}

void TBinaryProtocol::WriteI16Async(int16_t value, const std::stop_token& token) {
    if (token.stop_requested()) {
        return;
    }
    uint8_t* out = Out(2);
    PutI16(out, value);
    Send(out, 2, token);
}

void TBinaryProtocol::WriteI32Async(int32_t value, const std::stop_token& token) {
    if (token.stop_requested()) {
        return;
    }
    uint8_t* out = Out(4);
    PutI32(out, value);
    Send(out, 4, token);
}

void TBinaryProtocol::WriteI64Async(int64_t value, const std::stop_token& token) {
    if (token.stop_requested()) {
        return;
    }
    uint8_t* out = Out(8);
    PutI64(out, value);
    Send(out, 8, token);
}

void TBinaryProtocol::WriteBinaryAsync(std::span<const uint8_t> bytes, const std::stop_token& token) {
    if (token.stop_requested()) {
        return;
    }
    // The length prefix is a signed 32-bit value, so a size above INT32_MAX would come out wrong
    // on the wire.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
        throw TProtocolException(TProtocolException::SIZE_LIMIT,
                                 "Binary too long to send: " + std::to_string(bytes.size()));
    }
    // Length and body in one piece when the output buffer has room for both.
    if (uint8_t* room = Trans->TryReserveBuffered(4 + bytes.size())) {
        // The reserved room is already part of the output, so filling it completes the write and
        // nothing is sent after it.
        PutI32(room, static_cast<int32_t>(bytes.size()));
        // An empty span may have a null data pointer, which memcpy must not be given even for zero
        // bytes.
        if (!bytes.empty()) {
            std::memcpy(room + 4, bytes.data(), bytes.size());
        }
        return;
    }
    PutI32(_preAllocatedBuffer, static_cast<int32_t>(bytes.size()));
    Put(_preAllocatedBuffer, 4, token);
    if (!bytes.empty()) {
        Put(bytes.data(), static_cast<int32_t>(bytes.size()), token);
    }
}

// Text is already UTF-8; this is the binary writer without a second dispatch.
void TBinaryProtocol::WriteStringAsync(const std::string& value, const std::stop_token& token) {
    WriteBinaryAsync(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(value.data()), value.size()), token);
}

void TBinaryProtocol::RequireAvailable(int64_t size) const {
    const int64_t left = Trans->BytesRemaining();
    // A negative BytesRemaining is taken as an unknown amount and passes. For containers size is a
    // count, and an element takes at least one byte, so with 12 bytes left a count of 13 throws
    // while 12 passes.
    if (left >= 0 && size > left) {
        throw TTransportException(TTransportException::ExceptionType::EndOfFile, "Cannot read, Remote side has closed");
    }
}

TMessage TBinaryProtocol::ReadMessageBeginAsync(const std::stop_token& token) {
    ThrowIfCanceled(token);
    TMessage message;
    const int32_t word = ReadI32Async(token);
    if (word < 0) {
        // Only the upper 16 bits are compared: 0x80010002 masks to 0x80010000 and matches, with
        // type 2 left in the low byte.
        const uint32_t version = static_cast<uint32_t>(word) & VERSION_MASK;
        if (version != VERSION_1) {
            throw TProtocolException(TProtocolException::BAD_VERSION,
                                     "Bad version in ReadMessageBegin: " + std::to_string(version));
        }
        message.Type = static_cast<TMessageType>(static_cast<uint32_t>(word) & 0x000000ffu);
        message.Name = ReadStringAsync(token);
        message.SeqID = ReadI32Async(token);
        return message;
    }
    if (_strictRead) {
        throw TProtocolException(TProtocolException::BAD_VERSION, "Missing version in ReadMessageBegin, old client?");
    }
    // The length has already been consumed as word, so the body is read directly; ReadStringAsync
    // would take four bytes of the name as another length.
    message.Name = ReadStringBody(word, token);
    message.Type = static_cast<TMessageType>(static_cast<uint8_t>(ReadByteAsync(token)));
    message.SeqID = ReadI32Async(token);
    return message;
}

void TBinaryProtocol::ReadMessageEndAsync(const std::stop_token& token) { ThrowIfCanceled(token); }

TStruct TBinaryProtocol::ReadStructBeginAsync(const std::stop_token& token) {
    ThrowIfCanceled(token);
    return AnonymousStruct;
}

void TBinaryProtocol::ReadStructEndAsync(const std::stop_token& token) { ThrowIfCanceled(token); }

TField TBinaryProtocol::ReadFieldBeginAsync(const std::stop_token& token) {
    ThrowIfCanceled(token);
    const TType type = static_cast<TType>(*ReadFixed(1, token));
    // A stop byte has no id after it; reading two more bytes here would eat into whatever follows
    // the struct.
    if (type == TType::Stop) {
        return StopField;
    }
    TField field;
    field.Type = type;
    field.ID = GetI16(ReadFixed(2, token));
    return field;
}

void TBinaryProtocol::ReadFieldEndAsync(const std::stop_token& token) { ThrowIfCanceled(token); }

TMap TBinaryProtocol::ReadMapBeginAsync(const std::stop_token& token) {
    ThrowIfCanceled(token);
    const uint8_t* types = ReadFixed(2, token);
    TMap map;
    // Both types are copied out before the count is read, because the pointer may refer to the
    // scratch buffer that ReadI32Async can overwrite.
    map.KeyType = static_cast<TType>(types[0]);
    map.ValueType = static_cast<TType>(types[1]);
    map.Count = ReadI32Async(token);
    RequireAvailable(map.Count);
    return map;
}

void TBinaryProtocol::ReadMapEndAsync(const std::stop_token& token) { ThrowIfCanceled(token); }

TList TBinaryProtocol::ReadListBeginAsync(const std::stop_token& token) {
    ThrowIfCanceled(token);
    TList list;
    list.ElementType = static_cast<TType>(static_cast<uint8_t>(ReadByteAsync(token)));
    list.Count = ReadI32Async(token);
    RequireAvailable(list.Count);
    return list;
}

void TBinaryProtocol::ReadListEndAsync(const std::stop_token& token) { ThrowIfCanceled(token); }

TSet TBinaryProtocol::ReadSetBeginAsync(const std::stop_token& token) {
    ThrowIfCanceled(token);
    TSet set;
    set.ElementType = static_cast<TType>(static_cast<uint8_t>(ReadByteAsync(token)));
    set.Count = ReadI32Async(token);
    RequireAvailable(set.Count);
    return set;
}

void TBinaryProtocol::ReadSetEndAsync(const std::stop_token& token) { ThrowIfCanceled(token); }

// Only the byte 1 counts as true; 0, 2 and 255 read as false.
bool TBinaryProtocol::ReadBoolAsync(const std::stop_token& token) { return ReadByteAsync(token) == 1; }

int8_t TBinaryProtocol::ReadByteAsync(const std::stop_token& token) {
    ThrowIfCanceled(token);
    return static_cast<int8_t>(*ReadFixed(1, token));
}

int16_t TBinaryProtocol::ReadI16Async(const std::stop_token& token) {
    ThrowIfCanceled(token);
    return GetI16(ReadFixed(2, token));
}

int32_t TBinaryProtocol::ReadI32Async(const std::stop_token& token) {
    ThrowIfCanceled(token);
    return GetI32(ReadFixed(4, token));
}

int64_t TBinaryProtocol::ReadI64Async(const std::stop_token& token) {
    ThrowIfCanceled(token);
    return GetI64(ReadFixed(8, token));
}

double TBinaryProtocol::ReadDoubleAsync(const std::stop_token& token) {
    const int64_t bits = ReadI64Async(token);
    double value = 0;
    // Copies the bit pattern instead of converting the number: 0x3FF0000000000000 becomes 1.0.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Reads size bytes as text by one of three routes: borrowed from the transport, through the
// scratch buffer, or into a new string. On each route valid UTF-8 is kept byte for byte and
// anything else goes through Utf8::Decode. A size of zero or less gives an empty string and reads
// nothing.
std::string TBinaryProtocol::ReadStringBody(int32_t size, const std::stop_token& token) {
    if (size <= 0) {
        return std::string();
    }
    if (const uint8_t* bytes = Trans->TryBorrowBuffered(static_cast<size_t>(size))) {
        if (Utf8::IsValid(bytes, static_cast<size_t>(size))) {
            return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
        }
        return Utf8::Decode(bytes, static_cast<size_t>(size));
    }
    // A text of 128 bytes still fits the scratch buffer; 129 takes the path below. The text is
    // copied into the result before returning, since the next read may overwrite the buffer.
    if (size <= SCRATCH_SIZE) {
        ReadScratch(size, token);
        if (Utf8::IsValid(_preAllocatedBuffer, static_cast<size_t>(size))) {
            return std::string(reinterpret_cast<const char*>(_preAllocatedBuffer), static_cast<size_t>(size));
        }
        return Utf8::Decode(_preAllocatedBuffer, static_cast<size_t>(size));
    }
    // Longer texts are read straight into the result, which is the fresh buffer.
    RequireAvailable(size);
    std::string fresh(static_cast<size_t>(size), '\0');
    uint8_t* data = reinterpret_cast<uint8_t*>(fresh.data());
    Trans->ReadAllAsync(data, 0, size, token);
    if (Utf8::IsValid(data, fresh.size())) {
        return fresh;
    }
    return Utf8::Decode(data, fresh.size());
}

std::string TBinaryProtocol::ReadStringAsync(const std::stop_token& token) {
    ThrowIfCanceled(token);
    return ReadStringBody(GetI32(ReadFixed(4, token)), token);
}

std::vector<uint8_t> TBinaryProtocol::ReadBinaryAsync(const std::stop_token& token) {
    ThrowIfCanceled(token);
    const int32_t size = ReadI32Async(token);
    if (size < 0) {
        // Invalid data rather than a size kind: the kinds this protocol raises are invalid data, bad version
        // and depth limit.
        throw TProtocolException(TProtocolException::INVALID_DATA, "Negative length: " + std::to_string(size));
    }
    // Returns before a data pointer is needed: an empty vector's may be null, and
    // TMemoryTransport::ReadAllAsync rejects a null buffer.
    if (size == 0) {
        return {};
    }
    // Must come before the allocation, or a few bytes claiming a length near INT32_MAX would
    // allocate about 2 GB before the read failed.
    RequireAvailable(size);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    Trans->ReadAllAsync(bytes.data(), 0, size, token);
    return bytes;
}

} // namespace Solvo::Platform::Thrift::Protocol
