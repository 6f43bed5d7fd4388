/*
 * Checks how the service records turn into Thrift binary bytes, read themselves back and print as
 * text. The tests run in memory: Encode lets a record write itself through a protocol and takes
 * the bytes from the transport beneath, while Decode feeds bytes to a fresh record and expects it
 * to use them up. Input that a record would not write itself, such as unknown fields or repeated
 * map keys, is spelled out with WireBytes, where a field is its type code followed by its id.
 * Apart from a constant stop token, the tests share no state.
 */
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
#include "platform/rpc/TProtocolException.h"
#include "platform/rpc/TokenBalance.h"
#include "tests/platform/rpc/WireBytes.h"

namespace {

using namespace Solvo::Platform::VQClient;
using Solvo::Platform::Thrift::Protocol::TBinaryProtocol;
using Solvo::Platform::Thrift::Transport::TMemoryTransport;

// A default-made stop_token has no stop source behind it, so nothing run with it can be canceled.
const std::stop_token NONE;

// The protocol owns the transport; memory is a plain pointer to the same object, kept so that a
// test can look at the bytes. It is valid only while protocol lives.
struct Wire {
    explicit Wire(std::vector<uint8_t> input = {}) {
        auto owned = std::make_unique<TMemoryTransport>(std::move(input));
        // Has to be taken before the move below, which leaves owned empty.
        memory = owned.get();
        protocol = std::make_unique<TBinaryProtocol>(std::move(owned));
    }
    TMemoryTransport* memory;
    std::unique_ptr<TBinaryProtocol> protocol;
};

template <typename Record> std::vector<uint8_t> Encode(const Record& record) {
    Wire wire;
    record.WriteAsync(*wire.protocol, NONE);
    return wire.memory->Output();
}

// Leftover bytes count as a failure here, so a record that stops too early is caught even when the
// fields it did read look right.
template <typename Record> Record Decode(std::vector<uint8_t> bytes) {
    Wire wire(std::move(bytes));
    Record record;
    record.ReadAsync(*wire.protocol, NONE);
    EXPECT_EQ(wire.memory->BytesRemaining(), 0);
    return record;
}

SessionProperties AndroidProperties() {
    SessionProperties properties;
    properties.SetOs(OS::Android);
    return properties;
}

// A field reaches the wire only if its flag is set and it holds a value. The expected bytes are
// field 1 as a string, field 5 as a struct holding the I32 field 1 with Android as 1, then one
// stop for the inner struct and one for the request.
TEST(ServiceRecordsTest, LoginRequestWritesOnlyFlaggedFieldsWithValues) {
    LoginRequest request;
    request.SetApiKey("key");
    request.SetProperties(AndroidProperties());
    const std::vector<uint8_t> expected =
        WireBytes().Field(11, 1).Str("key").Field(12, 5).Field(8, 1).I32(1).Stop().Stop().bytes;
    EXPECT_EQ(Encode(request), expected);

    LoginRequest flaggedButAbsent = request;
    // Passing nullopt still raises the flag, so flag and value disagree; the bytes must be the
    // same as if the field had not been touched.
    flaggedButAbsent.SetAuthToken(std::nullopt);
    EXPECT_TRUE(flaggedButAbsent.isset.authToken);
    EXPECT_EQ(Encode(flaggedButAbsent), expected) << "field 3 is left out";
}

TEST(ServiceRecordsTest, RecordsRoundTripAndCompareByContent) {
    SessionProperties properties;
    properties.SetOs(OS::iOS);
    properties.SetIdfa("idfa");
    properties.SetSdkVersion("1.2.3");
    properties.SetAppVersion("0.1");
    properties.SetBundleID("com.veyra.arena");
    properties.SetBuild(42);
    properties.SetInstallTime(1700000000000);
    properties.SetDeviceModel("Pixel");
    properties.SetOsVersion("14");
    LoginRequest request;
    request.SetApiKey("veyra-dev-key");
    request.SetVqUserID("u1");
    request.SetAuthToken("a1");
    request.SetDeviceToken("d1");
    request.SetProperties(properties);
    EXPECT_EQ(Decode<LoginRequest>(Encode(request)), request);

    // The values sit at the edges: a negative timestamp has to keep its sign, and an empty string
    // in the map has to come back as an entry, not vanish.
    AnalyticsEvent event;
    event.SetName("Level_Start");
    event.SetTimestamp(-1);
    event.SetData(std::map<std::string, std::string>{{"level", "3"}, {"nft", ""}});
    event.SetReplay_id("r-1");
    event.SetGameSessionID(9);
    event.SetIsOffline(true);
    EXPECT_EQ(Decode<AnalyticsEvent>(Encode(event)), event);

    // Differs from event in one map value only, so the comparison has to look inside the map and
    // not just at its flag or size.
    AnalyticsEvent other = event;
    other.SetData(std::map<std::string, std::string>{{"level", "4"}, {"nft", ""}});
    EXPECT_NE(other, event);
    AnalyticsEvent unflagged;
    unflagged.SetName("Level_Start");
    AnalyticsEvent emptyName;
    emptyName.SetName("");
    EXPECT_NE(unflagged, AnalyticsEvent());
    EXPECT_NE(unflagged, emptyName);
}

// A login reply whose field 9 is of some unknown shape before the real fields.
std::vector<uint8_t> ResponseWithExtraField(const std::vector<uint8_t>& extra) {
    // The extra bytes must be one whole field, header and value, without a stop. They come first
    // on purpose: a skip that takes one byte too many or too few shifts all the real fields after
    // it.
    return WireBytes()
        .Append(extra)
        .Field(11, 1)
        .Str("s-1")
        .Field(2, 2)
        .U8(1)
        .Field(10, 6)
        .I64(1700000000123)
        .Stop()
        .bytes;
}

TEST(ServiceRecordsTest, UnknownFieldIsSkipped) {
    // Each shape needs its own way to find the end: a string by its length, an I32 by its width, a
    // struct by its stop byte, a list or map by its count. The map, for example, has I32 keys,
    // bool values and one entry, 1 to false.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"string", WireBytes().Field(11, 9).Str("whatever").bytes},
        {"i32", WireBytes().Field(8, 9).I32(5).bytes},
        {"struct", WireBytes().Field(12, 9).Field(11, 1).Str("x").Stop().bytes},
        {"list", WireBytes().Field(15, 9).U8(11).I32(2).Str("a").Str("b").bytes},
        {"map", WireBytes().Field(13, 9).U8(8).U8(2).I32(1).I32(1).U8(0).bytes},
    };
    for (const auto& [label, extra] : cases) {
        SCOPED_TRACE(label);
        const LoginResponse response = Decode<LoginResponse>(ResponseWithExtraField(extra));
        EXPECT_EQ(response.SessionID(), "s-1");
        EXPECT_TRUE(response.NewUser());
        EXPECT_EQ(response.ServerTime(), 1700000000123);
        EXPECT_TRUE(response.isset.serverTime);
    }
}

// Field 6 arrives as an I32 where the record takes an I64. It is skipped by the type on the wire,
// four bytes, so field 7 behind it still reads as 10, while the server time keeps its default 0
// and its flag stays down.
TEST(ServiceRecordsTest, KnownFieldWithAnotherTypeIsSkippedAndLeftUnset) {
    const LoginResponse response = Decode<LoginResponse>(
        WireBytes().Field(11, 1).Str("s-1").Field(8, 6).I32(12345).Field(8, 7).I32(10).Stop().bytes);
    EXPECT_EQ(response.SessionID(), "s-1");
    EXPECT_FALSE(response.isset.serverTime);
    EXPECT_EQ(response.ServerTime(), 0);
    EXPECT_EQ(response.BatchSize(), 10);
}

// A login request holds its properties: two levels to write or read; a skipped value is one more.
TEST(ServiceRecordsTest, EachRecordTakesOneNestingLevel) {
    LoginRequest request;
    request.SetApiKey("key");
    request.SetProperties(AndroidProperties());
    const std::vector<uint8_t> bytes = Encode(request);
    // Puts an unknown I32 field in front of the encoded request. Skipping it happens one level
    // below the request, so it needs level 2.
    std::vector<uint8_t> withUnknown = WireBytes().Field(8, 9).I32(1).bytes;
    withUnknown.insert(withUnknown.end(), bytes.begin(), bytes.end());
    struct DepthCase {
        const char* label;
        std::vector<uint8_t> input; // empty: write the request
        int32_t limit;
        bool succeeds;
    };
    const DepthCase cases[] = {
        {"write, limit 2", {}, 2, true},
        {"write, limit 1", {}, 1, false},
        {"read, limit 2", bytes, 2, true},
        {"read, limit 1", bytes, 1, false},
        {"read a skipped field, limit 2", withUnknown, 2, true},
        {"read a skipped field, limit 1", withUnknown, 1, false},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.label);
        Wire wire(c.input);
        // Set on a fresh protocol before the run, since the limit applies to the levels entered
        // afterwards.
        wire.protocol->SetRecursionLimit(c.limit);
        const auto run = [&] {
            if (c.input.empty()) {
                request.WriteAsync(*wire.protocol, NONE);
            } else {
                LoginRequest read;
                read.ReadAsync(*wire.protocol, NONE);
                // Also holds for the input with the unknown field: skipping it leaves no trace in
                // the record.
                EXPECT_EQ(read, request);
            }
        };
        if (c.succeeds) {
            EXPECT_NO_THROW(run());
        } else {
            EXPECT_THROW(run(), Solvo::Platform::Thrift::Protocol::TProtocolException);
        }
        // Checked after failures too: a level entered must be left again when an exception passes
        // through it.
        EXPECT_EQ(wire.protocol->RecursionDepth(), 0);
    }
}

// The map announces two entries, both with key k. The later one overwrites the earlier, so one
// entry with v2 is left.
TEST(ServiceRecordsTest, ServiceErrorMapKeepsTheLastValueOfARepeatedKey) {
    const ServiceError error = Decode<ServiceError>(WireBytes()
                                                        .Field(8, 1)
                                                        .I32(2)
                                                        .Field(11, 2)
                                                        .Str("expired")
                                                        .Field(13, 3)
                                                        .U8(11)
                                                        .U8(11)
                                                        .I32(2)
                                                        .Str("k")
                                                        .Str("v1")
                                                        .Str("k")
                                                        .Str("v2")
                                                        .Stop()
                                                        .bytes);
    EXPECT_EQ(error.Code(), ErrorCode::InvalidSession);
    EXPECT_EQ(error.Msg(), "expired");
    EXPECT_EQ(error.Params(), (std::map<std::string, std::string>{{"k", "v2"}}));
}

// The text lists the flagged fields that have a value, and a record with none prints empty
// parentheses. A false bool still counts as a value.
TEST(ServiceRecordsTest, TextForms) {
    ServiceError codeOnly;
    codeOnly.SetCode(ErrorCode::InvalidSession);
    ServiceError full;
    full.SetCode(ErrorCode::InvalidSDKAPIKey);
    full.SetMsg("bad key");
    full.SetParams(std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}});
    ServiceError unknownCode;
    // A number that no enumerator has is printed as the number itself, so codes this build does
    // not know stay readable.
    unknownCode.SetCode(static_cast<ErrorCode>(77));
    LoginResponse response;
    response.SetSessionID("s");
    response.SetNewUser(false);
    response.SetServerTime(5);
    TokenBalance balance;
    balance.SetCt(ContractType::KRN);
    balance.SetNftID("7");
    balance.SetTokens("12.5");
    RewardingWindow window;
    window.SetSecs(3600);
    LoginRequest request;
    request.SetApiKey("k");
    request.SetAuthToken(std::nullopt);
    request.SetProperties(AndroidProperties());
    AnalyticsEvent event;
    event.SetReplay_id("r");

    const std::pair<std::string, std::string> cases[] = {
        {codeOnly.ToString(), "ServiceError(Code: InvalidSession)"},
        {full.ToString(), "ServiceError(Code: InvalidSDKAPIKey, Msg: bad key, Params: {a: 1, b: 2})"},
        {unknownCode.ToString(), "ServiceError(Code: 77)"},
        {response.ToString(), "LoginResponse(SessionID: s, NewUser: False, ServerTime: 5)"},
        {balance.ToString(), "TokenBalance(Ct: KRN, NftID: 7, Tokens: 12.5)"},
        {window.ToString(), "RewardingWindow(Secs: 3600)"},
        {request.ToString(), "LoginRequest(ApiKey: k, Properties: SessionProperties(Os: Android))"},
        {event.ToString(), "AnalyticsEvent(Replay_id: r)"},
        {RewardingWindow().ToString(), "RewardingWindow()"},
    };
    for (const auto& [actual, expected] : cases) {
        EXPECT_EQ(actual, expected);
    }
    // As an exception the error gives the same text through what() as through ToString().
    EXPECT_STREQ(full.what(), "ServiceError(Code: InvalidSDKAPIKey, Msg: bad key, Params: {a: 1, b: 2})");
}

} // namespace
