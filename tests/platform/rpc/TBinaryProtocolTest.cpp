/*
 * Pins down the binary protocol byte by byte: message headers, strings, numbers, containers,
 * skipping of unwanted values, the nesting limit and cancellation. Most tests put hand-built bytes
 * into a memory transport, read them through the protocol and then check how far the transport was
 * read; writers are checked through its output. Two small transports defined here cover what
 * memory input cannot show, reading from a stream and reads that return less than asked. Malformed
 * input has to end in a specific exception or a defined value, and the nesting depth must be back
 * at 0 afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/rpc/OperationCanceledException.h"
#include "platform/rpc/TBinaryProtocol.h"
#include "platform/rpc/TMemoryTransport.h"
#include "platform/rpc/TProtocolException.h"
#include "platform/rpc/TProtocolUtil.h"
#include "platform/rpc/TTransportException.h"
#include "tests/platform/rpc/WireBytes.h"

namespace {

using namespace Solvo::Platform::Thrift;
using namespace Solvo::Platform::Thrift::Protocol;
using Solvo::Platform::Thrift::Protocol::Entities::TMessageType;
using Solvo::Platform::Thrift::Protocol::Utilities::TProtocolUtil;
using Solvo::Platform::Thrift::Transport::TMemoryTransport;
using Solvo::Platform::Thrift::Transport::TTransportException;

// Joins a protocol to a memory transport that the protocol owns; memory points into it and ends
// with it. Writing is always strict here, while strictRead decides whether headers without a
// version are accepted.
struct Wire {
    explicit Wire(std::vector<uint8_t> input = {}, bool strictRead = false) {
        auto owned = std::make_unique<TMemoryTransport>(std::move(input));
        memory = owned.get();
        protocol = std::make_unique<TBinaryProtocol>(std::move(owned), strictRead, true);
    }
    TMemoryTransport* memory;
    std::unique_ptr<TBinaryProtocol> protocol;
};

// Gives a token that is already stopped. The source is made once and kept; a stop request cannot
// be taken back, so all callers can share it.
std::stop_token Canceled() {
    static std::stop_source source = [] {
        std::stop_source s;
        s.request_stop();
        return s;
    }();
    return source.get_token();
}

// A token that never reports a stop, for the calls where cancellation is not the subject.
const std::stop_token NONE;

// The header is 17 bytes, high byte first: the version 0x8001 in the upper half of a word whose
// lowest byte is the type (Call is 1), the name length 5, the name, and the sequence number 1.
TEST(TBinaryProtocolTest, StrictCallHeaderForLogin) {
    Wire wire;
    wire.protocol->WriteMessageBeginAsync(TMessage{"login", TMessageType::Call, 1}, NONE);
    const std::vector<uint8_t> expected{0x80, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 'l',
                                        'o',  'g',  'i',  'n',  0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(wire.memory->Output(), expected);
}

// Without strict writing there is no version word: the name comes first, then the type as a single
// byte and the sequence number, 14 bytes for this call.
TEST(TBinaryProtocolTest, OldStyleHeaderWhenNotStrict) {
    auto owned = std::make_unique<TMemoryTransport>();
    TMemoryTransport* memory = owned.get();
    TBinaryProtocol protocol(std::move(owned), false, false);
    protocol.WriteMessageBeginAsync(TMessage{"login", TMessageType::Call, 2}, NONE);
    EXPECT_EQ(memory->Output(), WireBytes().Str("login").U8(1).I32(2).bytes);
}

// When error is set, only the exception is checked; name, type and seq are then mere fillers.
struct HeaderCase {
    const char* label;
    std::vector<uint8_t> bytes;
    bool strictRead;
    const char* error; // nullptr: reads as name/type/seq below
    std::string name;
    TMessageType type;
    int32_t seq;
};

TEST(TBinaryProtocolTest, ReadMessageBeginTable) {
    // The sign of the first word tells the two layouts apart: negative means a version, otherwise
    // it is the length of the name, where 0 is allowed. For 0x80020001 the message shows just the
    // upper half as an unsigned number, 0x80020000 or 2147614720. An old-style header is refused
    // only under strict reading.
    const HeaderCase cases[] = {
        {"strict reply", WireBytes().Message("login", 2, 7).bytes, false, nullptr, "login", TMessageType::Reply, 7},
        {"strict reply, strict read", WireBytes().Message("login", 2, 7).bytes, true, nullptr, "login",
         TMessageType::Reply, 7},
        {"bad version", WireBytes().I32(0x80020001).Str("login").I32(1).bytes, false,
         "Bad version in ReadMessageBegin: 2147614720", "", TMessageType::Call, 0},
        {"old style", WireBytes().Str("login").U8(2).I32(3).bytes, false, nullptr, "login", TMessageType::Reply, 3},
        {"old style, empty name", WireBytes().I32(0).U8(3).I32(9).bytes, false, nullptr, "", TMessageType::Exception,
         9},
        {"old style, strict read", WireBytes().Str("login").U8(2).I32(3).bytes, true,
         "Missing version in ReadMessageBegin, old client?", "", TMessageType::Call, 0},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.label);
        Wire wire(c.bytes, c.strictRead);
        if (c.error != nullptr) {
            try {
                wire.protocol->ReadMessageBeginAsync(NONE);
                ADD_FAILURE() << "no failure";
            } catch (const TProtocolException& e) {
                EXPECT_EQ(e.Type(), TProtocolException::BAD_VERSION);
                EXPECT_STREQ(e.what(), c.error);
            }
            continue;
        }
        const TMessage message = wire.protocol->ReadMessageBeginAsync(NONE);
        EXPECT_EQ(message.Name, c.name);
        EXPECT_EQ(message.Type, c.type);
        EXPECT_EQ(message.SeqID, c.seq);
        // Shows that the header was read to its last byte, which is where the message body would
        // begin.
        EXPECT_EQ(wire.memory->BytesRemaining(), 0);
    }
}

// For strings a length of 0 or below means empty, without an error. The smallest int32 is among
// the cases because negating it would overflow.
TEST(TBinaryProtocolTest, EmptyAndNegativeStringLengthsConsumeOnlyTheLength) {
    for (int32_t length : {0, -5, std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(length);
        Wire wire(WireBytes().I32(length).Raw("rest").bytes);
        EXPECT_EQ(wire.protocol->ReadStringAsync(NONE), "");
        // Only the four length bytes are gone; a negative length must neither eat into the
        // following bytes nor move backwards.
        EXPECT_EQ(wire.memory->ReadPosition(), 4u);
    }
}

// Hands out its bytes through reads only, as a socket would: no input held in memory to decode from in place.
class StreamTransport : public Transport::TTransport {
public:
    explicit StreamTransport(std::vector<uint8_t> bytes) : _bytes(std::move(bytes)) {}
    bool IsOpen() const override { return true; }
    void OpenAsync(const std::stop_token&) override {}
    // Returns what is left when more is asked for, and 0 once all bytes are out, which readers
    // take as the end of the stream. The length must not be negative, since the cast would make a
    // huge count of it.
    int32_t ReadAsync(uint8_t* buffer, int32_t offset, int32_t length, const std::stop_token&) override {
        const size_t count = std::min(_bytes.size() - _read, static_cast<size_t>(length));
        std::memcpy(buffer + offset, _bytes.data() + _read, count);
        _read += count;
        return static_cast<int32_t>(count);
    }
    // Writing and flushing are accepted and ignored, as this transport is only read from.
    void WriteAsync(const uint8_t*, int32_t, int32_t, const std::stop_token&) override {}
    void FlushAsync(const std::stop_token&) override {}

private:
    std::vector<uint8_t> _bytes;
    size_t _read = 0;
};

TEST(TBinaryProtocolTest, StringsOfScratchSizeAndOneMoreDecodeAlike) {
    // The scratch buffer takes 128 bytes, so these sizes are the last that fits and the first that
    // does not.
    for (size_t size : {size_t{128}, size_t{129}}) {
        SCOPED_TRACE(size);
        std::string text(size, 'a');
        // Running through the alphabet makes a shifted or partly copied text differ from the right
        // one, which a single repeated letter would hide.
        for (size_t i = 0; i < size; ++i) {
            text[i] = static_cast<char>('a' + i % 26);
        }
        // From a stream, the body is read into the scratch buffer up to its size and into a fresh one beyond.
        TBinaryProtocol streamed(std::make_unique<StreamTransport>(WireBytes().Str(text).bytes));
        EXPECT_EQ(streamed.ReadStringAsync(NONE), text);
        // Looks into the buffer right after the read, before another call can overwrite it.
        // Comparing the first 128 bytes is enough: at size 129 the text went elsewhere, so they
        // must not match.
        const bool inScratch = std::memcmp(streamed.PreAllocatedBuffer(), text.data(), 128) == 0;
        EXPECT_EQ(inScratch, size == 128) << "only strings of up to 128 bytes go through the scratch buffer";
        // Input held in memory is decoded in place, to the same text.
        Wire wire(WireBytes().Str(text).bytes);
        EXPECT_EQ(wire.protocol->ReadStringAsync(NONE), text);
        EXPECT_EQ(wire.memory->BytesRemaining(), 0);
    }
}

TEST(TBinaryProtocolTest, MalformedUtf8BecomesReplacementCharacters) {
    // The length 5 counts bytes on the wire, not characters. 0xC3 announces a second byte that b
    // cannot be, and 0xFF never occurs in UTF-8; each becomes one U+FFFD, while b is kept.
    Wire wire(WireBytes().I32(5).U8('a').U8(0xC3).U8('b').U8(0xFF).U8('c').bytes);
    // The expected text is split into pieces because b and c are hex digits: written directly
    // after \xBD they would be taken as part of that escape. The five input bytes become nine.
    EXPECT_EQ(wire.protocol->ReadStringAsync(NONE),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD"
              "c");
}

// Any other byte, even a non-zero one, reads as false, so 2 and 0xFF do not count as true.
TEST(TBinaryProtocolTest, BoolIsTrueOnlyForByteOne) {
    const std::pair<uint8_t, bool> cases[] = {{0, false}, {1, true}, {2, false}, {0xFF, false}};
    for (const auto& [byte, expected] : cases) {
        Wire wire(WireBytes().U8(byte).bytes);
        EXPECT_EQ(wire.protocol->ReadBoolAsync(NONE), expected) << int(byte);
    }
}

TEST(TBinaryProtocolTest, FixedWidthValuesRoundTrip) {
    // Everything is written first and then read back in the same order. The values are at or near
    // the ends of their ranges, so a lost sign or a swapped byte cannot go unnoticed.
    Wire wire;
    wire.protocol->WriteByteAsync(-128, NONE);
    wire.protocol->WriteI16Async(-2, NONE);
    wire.protocol->WriteI32Async(std::numeric_limits<int32_t>::min(), NONE);
    wire.protocol->WriteI64Async(std::numeric_limits<int64_t>::max(), NONE);
    wire.protocol->WriteBoolAsync(true, NONE);
    wire.protocol->WriteMapBeginAsync(TMap{TType::String, TType::I32, 3}, NONE);
    const uint8_t entries[3] = {};
    // A count larger than the bytes left is refused when the map header is read. Three bytes are
    // enough for three entries here, although real entries would take more.
    wire.memory->WriteAsync(entries, 0, 3, NONE); // room for the three announced entries
    // Turns the written output into the input for the reads below.
    wire.memory->Loopback();
    EXPECT_EQ(wire.protocol->ReadByteAsync(NONE), -128);
    EXPECT_EQ(wire.protocol->ReadI16Async(NONE), -2);
    EXPECT_EQ(wire.protocol->ReadI32Async(NONE), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(wire.protocol->ReadI64Async(NONE), std::numeric_limits<int64_t>::max());
    EXPECT_TRUE(wire.protocol->ReadBoolAsync(NONE));
    const TMap map = wire.protocol->ReadMapBeginAsync(NONE);
    EXPECT_EQ(map.KeyType, TType::String);
    EXPECT_EQ(map.ValueType, TType::I32);
    EXPECT_EQ(map.Count, 3);
}

TEST(TBinaryProtocolTest, DoubleIsReadFromItsBits) {
    double value = -1.5;
    int64_t bits = 0;
    // Copies the bit pattern into an integer of the same size, so the input is the eight bytes of
    // the double itself. -1.5 has an exact binary form, which is why plain equality works.
    std::memcpy(&bits, &value, sizeof bits);
    Wire wire(WireBytes().I64(bits).bytes);
    EXPECT_EQ(wire.protocol->ReadDoubleAsync(NONE), -1.5);
}

// A length or a count beyond the bytes left fails as a short read before anything is allocated.
TEST(TBinaryProtocolTest, LengthsAndCountsBeyondTheInputFailAsShortRead) {
    // Each of these reads trusts the leading word as a length. The message name belongs here
    // because 0x7fffffff is positive and so means an old-style header.
    const std::pair<const char*, std::function<void(TProtocol&)>> cases[] = {
        {"string", [](TProtocol& p) { p.ReadStringAsync(NONE); }},
        {"binary", [](TProtocol& p) { p.ReadBinaryAsync(NONE); }},
        {"old-style name", [](TProtocol& p) { p.ReadMessageBeginAsync(NONE); }},
    };
    for (const auto& [label, read] : cases) {
        SCOPED_TRACE(label);
        // Announces 2147483647 bytes and supplies three.
        Wire wire(WireBytes().I32(0x7fffffff).Raw("abc").bytes);
        try {
            read(*wire.protocol);
            ADD_FAILURE() << "no failure";
        } catch (const TTransportException& e) {
            EXPECT_EQ(e.ExType(), TTransportException::ExceptionType::EndOfFile);
            EXPECT_STREQ(e.what(), "Cannot read, Remote side has closed");
        }
    }
    // Each holds only the header: the element types and a count of a million, with no element
    // behind it.
    const std::pair<const char*, std::vector<uint8_t>> containers[] = {
        {"map", WireBytes().U8(11).U8(11).I32(1000000).bytes},
        {"list", WireBytes().U8(12).I32(1000000).bytes},
        {"set", WireBytes().U8(8).I32(1000000).bytes},
    };
    // Runs parallel to containers, so both have to keep the same order.
    const TType types[] = {TType::Map, TType::List, TType::Set};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(containers[i].first);
        Wire wire(containers[i].second);
        EXPECT_THROW(TProtocolUtil::SkipAsync(*wire.protocol, types[i], NONE), TTransportException);
    }
}

// Binary data is stricter than strings: the same negative length that gives an empty string is an
// error here.
TEST(TBinaryProtocolTest, NegativeBinaryLengthFails) {
    Wire wire(WireBytes().I32(-1).bytes);
    try {
        wire.protocol->ReadBinaryAsync(NONE);
        ADD_FAILURE() << "no failure";
    } catch (const TProtocolException& e) {
        EXPECT_EQ(e.Type(), TProtocolException::INVALID_DATA);
        EXPECT_STREQ(e.what(), "Negative length: -1");
    }
}

TEST(TBinaryProtocolTest, NegativeContainerCountsReadAsEmpty) {
    // A map header of six bytes with count -3, then a list header of five with count -1. Nothing
    // may be read beyond them, so the input ends up used exactly.
    Wire wire(WireBytes().U8(11).U8(11).I32(-3).U8(8).I32(-1).bytes);
    TProtocolUtil::SkipAsync(*wire.protocol, TType::Map, NONE);
    TProtocolUtil::SkipAsync(*wire.protocol, TType::List, NONE);
    EXPECT_EQ(wire.memory->BytesRemaining(), 0);
}

TEST(TBinaryProtocolTest, SkipConsumesExactlyOneValue) {
    // The nested cases make the skip follow types found in the data. The map has one entry, whose
    // key is the string k and whose value is a list of two I32; the struct holds another struct
    // and so ends with two stop bytes.
    const std::pair<TType, std::vector<uint8_t>> cases[] = {
        {TType::Bool, WireBytes().U8(1).bytes},
        {TType::Byte, WireBytes().U8(7).bytes},
        {TType::I16, WireBytes().I16(1).bytes},
        {TType::I32, WireBytes().I32(1).bytes},
        {TType::I64, WireBytes().I64(1).bytes},
        {TType::Double, WireBytes().I64(1).bytes},
        {TType::String, WireBytes().Str("xyz").bytes},
        {TType::Struct, WireBytes().Field(11, 1).Str("a").Field(12, 2).Field(8, 1).I32(5).Stop().Stop().bytes},
        {TType::Map, WireBytes().U8(11).U8(15).I32(1).Str("k").U8(8).I32(2).I32(1).I32(2).bytes},
        {TType::Set, WireBytes().U8(10).I32(2).I64(1).I64(2).bytes},
        {TType::List, WireBytes().U8(2).I32(3).U8(1).U8(0).U8(1).bytes},
    };
    for (const auto& [type, bytes] : cases) {
        SCOPED_TRACE(static_cast<int>(type));
        std::vector<uint8_t> input = bytes;
        input.push_back(0xEE); // the next value's first byte stays unread
        Wire wire(input);
        TProtocolUtil::SkipAsync(*wire.protocol, type, NONE);
        // One byte left is the marker: 0 would mean the skip went too far, more than 1 that it
        // stopped early.
        EXPECT_EQ(wire.memory->BytesRemaining(), 1);
        EXPECT_EQ(wire.protocol->RecursionDepth(), 0);
    }
}

TEST(TBinaryProtocolTest, SkippingAnUnknownTypeFails) {
    // None of these codes has a value that could be skipped, including 0, which marks the end of a
    // struct.
    for (int code : {0, 1, 5, 7, 9, 16, 255}) {
        SCOPED_TRACE(code);
        // Eight bytes are there to read, so the failure must come from the type and not from
        // running out of input.
        Wire wire(WireBytes().I64(0).bytes);
        try {
            TProtocolUtil::SkipAsync(*wire.protocol, static_cast<TType>(code), NONE);
            ADD_FAILURE() << "no failure";
        } catch (const TProtocolException& e) {
            EXPECT_EQ(e.Type(), TProtocolException::INVALID_DATA);
            EXPECT_EQ(std::string(e.what()), "Unknown data type " + std::to_string(code));
        }
        EXPECT_EQ(wire.protocol->RecursionDepth(), 0);
    }
}

// depth structs nested in each other: each but the innermost holds the next as field 1; the innermost
// holds an I32 field 2 when withValue is set.
std::vector<uint8_t> NestedStructs(int depth, bool withValue) {
    // For depth 3 with a value this gives two struct headers, the I32 field and three stops, 16
    // bytes in all.
    WireBytes bytes;
    // Starts at 1 because the outermost struct has no field header; the caller names its type when
    // skipping it.
    for (int i = 1; i < depth; ++i) {
        bytes.Field(12, 1);
    }
    if (withValue) {
        bytes.Field(8, 2).I32(7);
    }
    for (int i = 0; i < depth; ++i) {
        bytes.Stop();
    }
    return bytes.bytes;
}

TEST(TBinaryProtocolTest, NestingDepthLimit) {
    struct DepthCase {
        int depth;
        bool withValue;
        bool succeeds;
    };
    // A primitive skipped inside the 64th level is one level more, so it fails too.
    const DepthCase cases[] = {{64, false, true}, {65, false, false}, {63, true, true}, {64, true, false}};
    for (const auto& [depth, withValue, succeeds] : cases) {
        SCOPED_TRACE(std::to_string(depth) + (withValue ? " with a value" : ""));
        Wire wire(NestedStructs(depth, withValue));
        if (succeeds) {
            TProtocolUtil::SkipAsync(*wire.protocol, TType::Struct, NONE);
            EXPECT_EQ(wire.memory->BytesRemaining(), 0);
        } else {
            try {
                TProtocolUtil::SkipAsync(*wire.protocol, TType::Struct, NONE);
                ADD_FAILURE() << "no failure";
            } catch (const TProtocolException& e) {
                EXPECT_EQ(e.Type(), TProtocolException::DEPTH_LIMIT);
                EXPECT_STREQ(e.what(), "Depth limit exceeded");
            }
        }
        // Each level must be given back while the exception unwinds; otherwise later reads would
        // start with part of the limit used up.
        EXPECT_EQ(wire.protocol->RecursionDepth(), 0) << "the protocol stays usable";
    }
}

// A writer that has bytes to send returns without an error and without output when the token is
// stopped. A caller therefore cannot learn of the cancellation from these calls.
TEST(TBinaryProtocolTest, CanceledWritersThatWriteBytesSucceedSilently) {
    // The end markers and the struct begin are not in this list, since they behave differently
    // under a stopped token.
    const std::function<void(TProtocol&, const std::stop_token&)> writers[] = {
        [](TProtocol& p, const std::stop_token& t) {
            p.WriteMessageBeginAsync(TMessage{"login", TMessageType::Call, 1}, t);
        },
        [](TProtocol& p, const std::stop_token& t) {
            p.WriteFieldBeginAsync(TField{"f", TType::I32, 1}, t);
        },
        [](TProtocol& p, const std::stop_token& t) { p.WriteFieldStopAsync(t); },
        [](TProtocol& p, const std::stop_token& t) {
            p.WriteMapBeginAsync(TMap{TType::String, TType::String, 1}, t);
        },
        [](TProtocol& p, const std::stop_token& t) {
            p.WriteListBeginAsync(TList{TType::Struct, 1}, t);
        },
        [](TProtocol& p, const std::stop_token& t) { p.WriteBoolAsync(true, t); },
        [](TProtocol& p, const std::stop_token& t) { p.WriteByteAsync(1, t); },
        [](TProtocol& p, const std::stop_token& t) { p.WriteI16Async(1, t); },
        [](TProtocol& p, const std::stop_token& t) { p.WriteI32Async(1, t); },
        [](TProtocol& p, const std::stop_token& t) { p.WriteI64Async(1, t); },
        [](TProtocol& p, const std::stop_token& t) { p.WriteStringAsync("text", t); },
        [](TProtocol& p, const std::stop_token& t) {
            const uint8_t raw[] = {1, 2};
            p.WriteBinaryAsync(raw, t);
        },
    };
    int index = 0;
    for (const auto& write : writers) {
        // The lambdas carry no label, so the position in the list is what identifies the one that
        // failed.
        SCOPED_TRACE(index++);
        // A new transport for each writer, so output from one cannot be blamed on the next.
        Wire wire;
        EXPECT_NO_THROW(write(*wire.protocol, Canceled()));
        EXPECT_TRUE(wire.memory->Output().empty());
    }
}

// Marker calls, all readers in this list, the skip and the transport's own read throw on a stopped
// token, in contrast to the writers that have bytes to send.
TEST(TBinaryProtocolTest, CanceledMarkersReadersAndSkipFail) {
    const std::function<void(TProtocol&, const std::stop_token&)> operations[] = {
        [](TProtocol& p, const std::stop_token& t) { p.WriteMessageEndAsync(t); },
        [](TProtocol& p, const std::stop_token& t) { p.WriteStructBeginAsync(TStruct{"s"}, t); },
        [](TProtocol& p, const std::stop_token& t) { p.WriteStructEndAsync(t); },
        [](TProtocol& p, const std::stop_token& t) { p.WriteFieldEndAsync(t); },
        [](TProtocol& p, const std::stop_token& t) { p.WriteMapEndAsync(t); },
        [](TProtocol& p, const std::stop_token& t) { p.WriteListEndAsync(t); },
        [](TProtocol& p, const std::stop_token& t) { p.ReadMessageBeginAsync(t); },
        [](TProtocol& p, const std::stop_token& t) { p.ReadStructBeginAsync(t); },
        [](TProtocol& p, const std::stop_token& t) { p.ReadFieldBeginAsync(t); },
        [](TProtocol& p, const std::stop_token& t) { p.ReadMapBeginAsync(t); },
        [](TProtocol& p, const std::stop_token& t) { p.ReadListBeginAsync(t); },
        [](TProtocol& p, const std::stop_token& t) { p.ReadBoolAsync(t); },
        [](TProtocol& p, const std::stop_token& t) { p.ReadI32Async(t); },
        [](TProtocol& p, const std::stop_token& t) { p.ReadStringAsync(t); },
        [](TProtocol& p, const std::stop_token& t) { TProtocolUtil::SkipAsync(p, TType::I32, t); },
        [](TProtocol& p, const std::stop_token& t) {
            uint8_t buffer[4];
            p.Transport().ReadAllAsync(buffer, 0, 4, t);
        },
    };
    int index = 0;
    for (const auto& operation : operations) {
        SCOPED_TRACE(index++);
        // Eight readable bytes make sure that a reader which ignored the token would consume some
        // instead of failing for lack of input.
        Wire wire(WireBytes().I32(1).I32(1).bytes);
        EXPECT_THROW(operation(*wire.protocol, Canceled()), OperationCanceledException);
        // The token has to be looked at before the first byte is taken, so a canceled read leaves
        // the input as it was.
        EXPECT_EQ(wire.memory->ReadPosition(), 0u);
        EXPECT_TRUE(wire.memory->Output().empty());
    }
}

// Hands out at most one byte per read, then nothing.
class TrickleTransport : public Transport::TTransport {
public:
    explicit TrickleTransport(int bytes) : _left(bytes) {}
    bool IsOpen() const override { return true; }
    void OpenAsync(const std::stop_token&) override {}
    // Counts the call even when it gives nothing, so a test can tell how often the transport was
    // asked. A request for zero bytes does not use up the supply.
    int32_t ReadAsync(uint8_t* buffer, int32_t offset, int32_t length, const std::stop_token&) override {
        ++reads;
        if (_left == 0 || length == 0) {
            return 0;
        }
        // Any value but 0 would do: the test's buffer starts as zeros, so a written byte can be
        // recognised.
        buffer[offset] = 0x2A;
        --_left;
        return 1;
    }
    void WriteAsync(const uint8_t*, int32_t, int32_t, const std::stop_token&) override {}
    void FlushAsync(const std::stop_token&) override {}
    int reads = 0;

private:
    int _left;
};

// ReadAllAsync repeats single reads until it has the full length, and treats a read that returns 0
// before that as the remote side having closed.
TEST(TBinaryProtocolTest, ReadAllCollectsPartialReadsAndFailsOnAShortOne) {
    uint8_t buffer[8] = {};
    TrickleTransport enough(4);
    // With offset 2 and length 4 the bytes go to positions 2 to 5, so position 5 shows that the
    // last one landed where it should. One byte at a time, this takes four reads.
    EXPECT_EQ(enough.ReadAllAsync(buffer, 2, 4, NONE), 4);
    EXPECT_EQ(buffer[5], 0x2A);
    EXPECT_EQ(enough.reads, 4);

    // Two of the four bytes arrive and the third read returns 0, which must end in an error and
    // not in a short count.
    TrickleTransport shortOne(2);
    try {
        shortOne.ReadAllAsync(buffer, 0, 4, NONE);
        ADD_FAILURE() << "no failure";
    } catch (const TTransportException& e) {
        EXPECT_EQ(e.ExType(), TTransportException::ExceptionType::EndOfFile);
        EXPECT_STREQ(e.what(), "Cannot read, Remote side has closed");
    }

    TrickleTransport untouched(4);
    // A length of 0 is answered without asking the transport at all.
    EXPECT_EQ(untouched.ReadAllAsync(buffer, 0, 0, NONE), 0);
    EXPECT_EQ(untouched.reads, 0);
    try {
        // The missing buffer is refused before anything is read; the message is just the name of
        // the argument.
        untouched.ReadAllAsync(nullptr, 0, 4, NONE);
        ADD_FAILURE() << "no failure";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "buffer");
    }
}

} // namespace
