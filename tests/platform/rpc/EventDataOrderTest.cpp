#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/rpc/AnalyticsEvent.h"
#include "platform/rpc/TBinaryProtocol.h"
#include "platform/rpc/TMemoryTransport.h"
#include "tests/platform/rpc/WireBytes.h"

namespace {

using namespace Solvo::Platform::VQClient;
using Solvo::Platform::Thrift::Protocol::TBinaryProtocol;
using Solvo::Platform::Thrift::Transport::TMemoryTransport;
using Entries = std::vector<std::pair<std::string, std::string>>;

constexpr uint8_t T_STRING = 11, T_MAP = 13;

// An event holding only its data field, as the wire carries it.
std::vector<uint8_t> DataOnWire(const Entries& entries) {
    WireBytes bytes;
    bytes.Field(T_MAP, 3).U8(T_STRING).U8(T_STRING).I32(int64_t(entries.size()));
    for (const auto& [key, value] : entries)
        bytes.Str(key).Str(value);
    return bytes.Stop().bytes;
}

Entries EntriesOf(const OrderedTextMap& map) { return Entries(map.begin(), map.end()); }

struct OrderCase {
    const char* name;
    Entries received; // on the wire
    Entries read;     // what the event holds after reading
};

// The backend stores the entries in the order they arrive: the writer keeps the order they were added in, and
// a reader keeps the order received (a repeated key keeps its first place and the last value).
TEST(EventDataOrder, WrittenAsAddedAndReadAsReceived) {
    const std::vector<OrderCase> cases = {
        {"NotSorted", {{"level", "3"}, {"score", "0"}, {"owner_address", ""}}, {}},
        {"Sorted", {{"a", "1"}, {"b", "2"}}, {}},
        {"Repeated", {{"b", "1"}, {"a", "2"}, {"b", "3"}}, {{"b", "3"}, {"a", "2"}}},
        {"Empty", {}, {}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Entries expected = c.read.empty() ? c.received : c.read;
        auto input = std::make_unique<TMemoryTransport>(DataOnWire(c.received));
        TBinaryProtocol reader(std::move(input));
        AnalyticsEvent event;
        event.ReadAsync(reader, {});
        EXPECT_EQ(EntriesOf(event.Data()), expected);

        if (!c.read.empty()) continue; // a repeated key is not something a writer sends
        AnalyticsEvent made;
        OrderedTextMap data;
        for (const auto& [key, value] : c.received)
            data.insert_or_assign(key, value);
        made.SetData(std::move(data));
        auto output = std::make_unique<TMemoryTransport>(std::vector<uint8_t>{});
        TMemoryTransport* memory = output.get();
        TBinaryProtocol writer(std::move(output));
        made.WriteAsync(writer, {});
        EXPECT_EQ(memory->Output(), DataOnWire(c.received));
    }
}

} // namespace
