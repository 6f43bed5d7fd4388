// Every record with every field set, against bytes written out by hand from the service IDL: writing the record
// gives exactly these bytes and reading them gives the record back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/rpc/AnalyticsEvent.h"
#include "platform/rpc/LoginRequest.h"
#include "platform/rpc/LoginResponse.h"
#include "platform/rpc/RewardingWindow.h"
#include "platform/rpc/ServiceError.h"
#include "platform/rpc/TBinaryProtocol.h"
#include "platform/rpc/TMemoryTransport.h"
#include "platform/rpc/TokenBalance.h"
#include "tests/platform/rpc/WireBytes.h"

namespace {

using namespace Solvo::Platform::VQClient;
using Solvo::Platform::Thrift::Protocol::TBinaryProtocol;
using Solvo::Platform::Thrift::Transport::TMemoryTransport;

// A default stop token has no stop state, so these operations can never be canceled.
const std::stop_token NONE;

// The type codes are restated here as plain numbers instead of being taken from the library, so a
// wrong code in the library shows up as a difference in the bytes. The enum is unscoped so that
// its values pass directly as numbers.
enum Type : uint8_t { Bool = 2, I32 = 8, I64 = 10, String = 11, Struct = 12, Map = 13 };

using TextMap = std::map<std::string, std::string>;

// Has to stay in step with FullPropertiesBytes: the setters run in the order of field ids 1 to 9,
// and a changed value needs the same change there.
SessionProperties FullProperties() {
    SessionProperties p;
    p.SetOs(OS::iOS);
    p.SetIdfa("idfa-1");
    p.SetSdkVersion("1.4.2");
    p.SetAppVersion("2.0.7");
    p.SetBundleID("com.veyra.arena");
    // A negative number checks the sign: -207 as a 32-bit two's complement value is ff ff ff 31.
    p.SetBuild(-207);
    // Too large for 32 bits, so a value cut to the width of an I32 would not survive.
    p.SetInstallTime(1700000000001);
    p.SetDeviceModel("Pixel 7");
    p.SetOsVersion("14");
    return p;
}

// Appends to the given bytes instead of starting new ones, because the same sequence is used
// twice: alone as a SessionProperties record and nested as field 5 of LoginRequest. The Stop at
// its end closes the properties record only, and the returned reference lets the caller go on with
// the outer record.
WireBytes& FullPropertiesBytes(WireBytes& w) {
    return w.Field(I32, 1)
        .I32(2)
        .Field(String, 2)
        .Str("idfa-1")
        .Field(String, 3)
        .Str("1.4.2")
        .Field(String, 4)
        .Str("2.0.7")
        .Field(String, 5)
        .Str("com.veyra.arena")
        .Field(I32, 6)
        .I32(-207)
        .Field(I64, 7)
        .I64(1700000000001)
        .Field(String, 8)
        .Str("Pixel 7")
        .Field(String, 9)
        .Str("14")
        .Stop();
}

LoginRequest FullRequest() {
    LoginRequest r;
    r.SetApiKey("key");
    r.SetVqUserID("u-1");
    r.SetAuthToken("a-1");
    r.SetDeviceToken("d-1");
    r.SetProperties(FullProperties());
    return r;
}

LoginResponse FullResponse() {
    LoginResponse r;
    r.SetSessionID("s-1");
    r.SetNewUser(true);
    r.SetVqUserID("u-1");
    r.SetAuthToken("a-1");
    r.SetDeviceToken("d-1");
    // The negative value does for the 64-bit fields what the build number does for the 32-bit
    // ones.
    r.SetServerTime(-5);
    r.SetBatchSize(50);
    r.SetDebugPanel(true);
    return r;
}

AnalyticsEvent FullEvent() {
    AnalyticsEvent e;
    e.SetName("Level_End");
    e.SetTimestamp(1700000000002);
    // TextMap is sorted by key, so "level" comes before "nft" both here and in the expected bytes.
    // The empty value must still be written as an entry with an empty text, which the count of 2
    // includes.
    e.SetData(TextMap{{"level", "3"}, {"nft", ""}});
    e.SetReplay_id("r-1");
    e.SetGameSessionID(77);
    // Setting a field to false still counts as setting it: the expected bytes carry field 6 with
    // the value 0. Leaving the call out would remove the whole field from the wire.
    e.SetIsOffline(false);
    return e;
}

TokenBalance FullBalance() {
    TokenBalance b;
    // Enums travel as I32 numbers; the expected bytes hold 2 for KRN here and 3 for
    // InvalidCredentials in FullError.
    b.SetCt(ContractType::KRN);
    b.SetNftID("7");
    b.SetTokens("12.5");
    return b;
}

RewardingWindow FullWindow() {
    RewardingWindow w;
    w.SetNftID("7");
    w.SetSecs(3600);
    return w;
}

ServiceError FullError() {
    ServiceError e;
    e.SetCode(ErrorCode::InvalidCredentials);
    e.SetMsg("no");
    e.SetParams(TextMap{{"a", "1"}, {"b", "2"}});
    return e;
}

// The two functions hide the record's type, so fixtures for different records fit into one array
// and one loop.
struct Fixture {
    const char* record;
    std::vector<uint8_t> bytes;
    std::function<std::vector<uint8_t>()> write;
    // Reads the bytes and tells whether that gave the record.
    std::function<bool(std::vector<uint8_t>)> readsBack;
};

// Both lambdas keep their own copy of the record, so a fixture does not depend on the arguments it
// was made from. Each run builds a new protocol and transport, and the raw transport pointer is
// used only while that protocol is alive.
template <typename Record> Fixture Make(const char* name, Record record, std::vector<uint8_t> bytes) {
    return Fixture{
        name,
        std::move(bytes),
        [record] {
            auto owned = std::make_unique<TMemoryTransport>();
            TMemoryTransport* memory = owned.get();
            TBinaryProtocol protocol(std::move(owned));
            record.WriteAsync(protocol, NONE);
            return memory->Output();
        },
        [record](std::vector<uint8_t> input) {
            auto owned = std::make_unique<TMemoryTransport>(std::move(input));
            TMemoryTransport* memory = owned.get();
            TBinaryProtocol protocol(std::move(owned));
            Record read;
            read.ReadAsync(protocol, NONE);
            // Comparing the record alone would not notice a reader that stops early, so the input
            // must also be used up to the last byte.
            return memory->BytesRemaining() == 0 && read == record;
        },
    };
}

TEST(RecordFixturesTest, EveryRecordWritesAndReadsItsFixedBytes) {
    WireBytes properties;
    FullPropertiesBytes(properties);
    WireBytes request;
    request.Field(String, 1)
        .Str("key")
        .Field(String, 2)
        .Str("u-1")
        .Field(String, 3)
        .Str("a-1")
        .Field(String, 4)
        .Str("d-1")
        .Field(Struct, 5);
    // Two stops follow each other here: the one inside FullPropertiesBytes ends the nested record,
    // and this one ends the LoginRequest.
    FullPropertiesBytes(request).Stop();

    // Fields are listed by ascending id, the order in which the records are expected to write
    // them. The last entry has no field set, so it must come out as nothing but the stop byte, and
    // that byte must read back as an equal, empty record.
    const Fixture fixtures[] = {
        Make("SessionProperties", FullProperties(), properties.bytes),
        Make("LoginRequest", FullRequest(), request.bytes),
        Make("LoginResponse", FullResponse(),
             WireBytes()
                 .Field(String, 1)
                 .Str("s-1")
                 .Field(Bool, 2)
                 .U8(1)
                 .Field(String, 3)
                 .Str("u-1")
                 .Field(String, 4)
                 .Str("a-1")
                 .Field(String, 5)
                 .Str("d-1")
                 .Field(I64, 6)
                 .I64(-5)
                 .Field(I32, 7)
                 .I32(50)
                 .Field(Bool, 8)
                 .U8(1)
                 .Stop()
                 .bytes),
        Make("AnalyticsEvent", FullEvent(),
             WireBytes()
                 .Field(String, 1)
                 .Str("Level_End")
                 .Field(I64, 2)
                 .I64(1700000000002)
                 .Field(Map, 3)
                 .U8(String)
                 .U8(String)
                 .I32(2)
                 .Str("level")
                 .Str("3")
                 .Str("nft")
                 .Str("")
                 .Field(String, 4)
                 .Str("r-1")
                 .Field(I64, 5)
                 .I64(77)
                 .Field(Bool, 6)
                 .U8(0)
                 .Stop()
                 .bytes),
        Make("TokenBalance", FullBalance(),
             WireBytes().Field(I32, 1).I32(2).Field(String, 2).Str("7").Field(String, 3).Str("12.5").Stop().bytes),
        Make("RewardingWindow", FullWindow(),
             WireBytes().Field(String, 1).Str("7").Field(I64, 2).I64(3600).Stop().bytes),
        Make("ServiceError", FullError(),
             WireBytes()
                 .Field(I32, 1)
                 .I32(3)
                 .Field(String, 2)
                 .Str("no")
                 .Field(Map, 3)
                 .U8(String)
                 .U8(String)
                 .I32(2)
                 .Str("a")
                 .Str("1")
                 .Str("b")
                 .Str("2")
                 .Stop()
                 .bytes),
        Make("empty record", RewardingWindow(), WireBytes().Stop().bytes),
    };
    for (const Fixture& f : fixtures) {
        // The trace names the record in a failure message, since the checks are the same lines for
        // all of them.
        SCOPED_TRACE(f.record);
        EXPECT_EQ(f.write(), f.bytes);
        EXPECT_TRUE(f.readsBack(f.bytes));
    }
}

} // namespace
