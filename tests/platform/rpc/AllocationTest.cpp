// Counts heap allocations around protocol operations: fixed-width values and short texts go through the
// scratch buffer, and no read asks for more memory than the bytes that are there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "platform/rpc/TBinaryProtocol.h"
#include "platform/rpc/TMemoryTransport.h"
#include "platform/rpc/TTransportException.h"
#include "tests/platform/rpc/WireBytes.h"

namespace {

// The replaced operator new below serves the whole test program, so counting is off until a
// Counter switches it on. The three variables are per thread, which keeps allocations made by
// other threads out of the totals.
thread_local bool counting = false;
thread_local size_t allocations = 0;
thread_local size_t allocatedBytes = 0;

} // namespace

void* operator new(size_t size) {
    if (counting) {
        ++allocations;
        allocatedBytes += size;
    }
    // malloc(0) may return null, while operator new has to return a usable pointer or throw, so a
    // request for 0 bytes asks for 1. The tally above still adds the size that was asked for.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

// Memory now comes from malloc, so both forms of delete must hand it to free. The sized form is
// replaced too because the compiler may call either.
void operator delete(void* p) noexcept { std::free(p); }

void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace Solvo::Platform::Thrift::Protocol;
using Solvo::Platform::Thrift::Transport::TMemoryTransport;
using Solvo::Platform::Thrift::Transport::TTransportException;

const std::stop_token NONE;

class Counter {
public:
    // Totals are cleared before counting starts. They are shared by every Counter on the thread,
    // so two must not overlap: the inner one would reset the outer one's totals and stop its
    // counting when destroyed.
    Counter() {
        allocations = 0;
        allocatedBytes = 0;
        counting = true;
    }
    ~Counter() { counting = false; }
    size_t Allocations() const { return allocations; }
    size_t Bytes() const { return allocatedBytes; }
};

struct Wire {
    explicit Wire(std::vector<uint8_t> input = {}) {
        auto owned = std::make_unique<TMemoryTransport>(std::move(input));
        // The pointer is taken before ownership moves into the protocol, and it stays valid only
        // as long as the protocol does.
        memory = owned.get();
        protocol = std::make_unique<TBinaryProtocol>(std::move(owned));
    }
    TMemoryTransport* memory;
    std::unique_ptr<TBinaryProtocol> protocol;
};

TEST(AllocationTest, FixedWidthValuesAndShortTextsAllocateNothing) {
    Wire wire;
    const std::string text(128, 't');
    for (int warm = 0; warm < 2; ++warm) { // both buffers of the loopback get their first growth
        wire.protocol->WriteI64Async(0, NONE);
        wire.memory->Loopback();
        wire.protocol->ReadI64Async(NONE);
    }
    {
        Counter counter;
        wire.protocol->WriteI16Async(1, NONE);
        wire.protocol->WriteI32Async(2, NONE);
        wire.protocol->WriteI64Async(3, NONE);
        wire.protocol->WriteBoolAsync(true, NONE);
        wire.protocol->WriteFieldBeginAsync(TField{"f", TType::I32, 1}, NONE);
        wire.protocol->WriteMapBeginAsync(TMap{TType::String, TType::String, 0}, NONE);
        wire.protocol->WriteStringAsync(text, NONE);
        wire.protocol->WriteStringAsync("short", NONE);
        EXPECT_EQ(counter.Allocations(), 0u);
    }
    wire.memory->Loopback();
    {
        Counter counter;
        wire.protocol->ReadI16Async(NONE);
        wire.protocol->ReadI32Async(NONE);
        wire.protocol->ReadI64Async(NONE);
        wire.protocol->ReadBoolAsync(NONE);
        wire.protocol->ReadFieldBeginAsync(NONE);
        wire.protocol->ReadMapBeginAsync(NONE);
        EXPECT_EQ(counter.Allocations(), 0u);
        // A text of 128 characters does not fit inside the string object, so the returned string
        // needs one heap block. "short" does fit, which is why the count is still 1 after the
        // second text.
        const std::string read = wire.protocol->ReadStringAsync(NONE);
        EXPECT_EQ(counter.Allocations(), 1u) << "the text itself, nothing in between";
        EXPECT_EQ(read, text);
        EXPECT_EQ(wire.protocol->ReadStringAsync(NONE), "short");
        EXPECT_EQ(counter.Allocations(), 1u);
    }
}

TEST(AllocationTest, LongTextIsReadStraightIntoTheResult) {
    // One character more than the 128 used in the test above, to take the path for long texts.
    const std::string text(129, 'x');
    Wire wire(WireBytes().Str(text).bytes);
    // Counting starts after the wire and its input are built, so only the read is measured.
    Counter counter;
    EXPECT_EQ(wire.protocol->ReadStringAsync(NONE), text);
    EXPECT_EQ(counter.Allocations(), 1u);
}

TEST(AllocationTest, HostileLengthsAllocateNoMoreThanTheBytesLeft) {
    // Both inputs announce far more than the 3 bytes that follow: 2147483647 and 100000. Reserving
    // even the smaller announced length up front would break the 1024 byte limit checked below.
    const std::vector<uint8_t> cases[] = {
        WireBytes().I32(0x7fffffff).Raw("abc").bytes,
        WireBytes().I32(100000).Raw("abc").bytes,
    };
    for (const std::vector<uint8_t>& bytes : cases) {
        // Each read gets its own wire, because the first one consumes input before it throws.
        Wire string(bytes);
        Wire binary(bytes);
        Counter counter;
        EXPECT_THROW(string.protocol->ReadStringAsync(NONE), TTransportException);
        EXPECT_THROW(binary.protocol->ReadBinaryAsync(NONE), TTransportException);
        EXPECT_LT(counter.Bytes(), 1024u);
    }
}

} // namespace
