/*
 * Runs the service client against an in-memory transport and checks what it returns, what it
 * throws and which bytes it sends. A test queues reply bytes first, because a call writes its
 * request and reads its reply before it returns. Reply and Result build those replies with the
 * binary protocol itself, while expected requests are spelled out byte by byte. The CALLS table
 * lets one loop put all four service methods through the same case. The fixture creates a new
 * client for each test, so sequence ids start again at 1.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/rpc/OperationCanceledException.h"
#include "platform/rpc/Service.h"
#include "platform/rpc/TApplicationException.h"
#include "platform/rpc/TBinaryProtocol.h"
#include "platform/rpc/TMemoryTransport.h"
#include "platform/rpc/TTransportException.h"
#include "tests/platform/rpc/WireBytes.h"

namespace {

using namespace Solvo::Platform::VQClient;
using Solvo::Platform::Thrift::OperationCanceledException;
using Solvo::Platform::Thrift::TApplicationException;
using Solvo::Platform::Thrift::Protocol::TBinaryProtocol;
using Solvo::Platform::Thrift::Protocol::TField;
using Solvo::Platform::Thrift::Protocol::TMessage;
using Solvo::Platform::Thrift::Protocol::TProtocol;
using Solvo::Platform::Thrift::Protocol::TStruct;
using Solvo::Platform::Thrift::Protocol::TType;
using Solvo::Platform::Thrift::Protocol::Entities::TMessageType;
using Solvo::Platform::Thrift::Transport::TMemoryTransport;
using Solvo::Platform::Thrift::Transport::TTransportException;

// Without a stop source behind it this token can never ask for a stop; the cancellation test makes
// its own source.
const std::stop_token NONE;

// What a backend would answer: a reply header and a result record written by body.
std::vector<uint8_t> Reply(const char* name, const std::function<void(TProtocol&)>& body,
                           TMessageType type = TMessageType::Reply) {
    auto owned = std::make_unique<TMemoryTransport>();
    TMemoryTransport* memory = owned.get();
    TBinaryProtocol protocol(std::move(owned));
    // Every reply carries sequence id 1, even when it answers the second or a later call on one
    // client. The tests with several calls therefore count on the client accepting a reply id that
    // differs from the request's.
    protocol.WriteMessageBeginAsync(TMessage{name, type, 1}, NONE);
    body(protocol);
    return memory->Output();
}

// A result record with field 0 written by success (or none) and field 1 from error (or none).
std::function<void(TProtocol&)> Result(TType successType, const std::function<void(TProtocol&)>& success,
                                       const ServiceError* error = nullptr) {
    // The capture copies the success function but only the pointer to the error, and success
    // functions may themselves refer to locals of the test. The returned function must therefore
    // run while those objects live, which holds here because Reply runs it before returning.
    return [=](TProtocol& p) {
        p.WriteStructBeginAsync(TStruct{"result"}, NONE);
        // An empty function leaves field 0 out. With no error either, the record is just its stop
        // byte, which is how the tests make a reply without a result.
        if (success) {
            p.WriteFieldBeginAsync(TField{"success", successType, 0}, NONE);
            success(p);
            p.WriteFieldEndAsync(NONE);
        }
        // Field 1 is written independently of field 0; the tests set one of them or neither.
        if (error != nullptr) {
            p.WriteFieldBeginAsync(TField{"error", TType::Struct, 1}, NONE);
            error->WriteAsync(p, NONE);
            p.WriteFieldEndAsync(NONE);
        }
        p.WriteFieldStopAsync(NONE);
        p.WriteStructEndAsync(NONE);
    };
}

class ServiceClientTest : public ::testing::Test {
protected:
    ServiceClientTest() {
        auto owned = std::make_unique<TMemoryTransport>();
        // Borrowed from the transport, which the protocol owns and the client keeps alive, so it
        // is valid as long as the client is. The same transport takes the requests and supplies
        // the replies.
        memory = owned.get();
        client = std::make_unique<Service::Client>(std::make_shared<TBinaryProtocol>(std::move(owned)));
    }

    TMemoryTransport* memory;
    std::unique_ptr<Service::Client> client;
};

// Every call, driven the same way, for the tables below.
struct Call {
    const char* name;
    TType successType;
    std::function<void(Service::Client&, const std::stop_token&)> run;
};

// The order and the arguments matter: RequestsCarryTheirArgumentsAndSequenceIds matches its
// expected bytes to these entries by index and repeats values such as "s" and "0xabc". The success
// type must be the one the method expects in field 0. Return values are dropped, so tests that
// check results call the client directly.
const Call CALLS[] = {
    {"login", TType::Struct, [](Service::Client& c, const std::stop_token& t) { c.loginAsync(LoginRequest(), t); }},
    {"trackEvents", TType::Bool,
     [](Service::Client& c, const std::stop_token& t) { c.trackEventsAsync("s", {AnalyticsEvent()}, t); }},
    {"getTokenBalance", TType::Struct,
     [](Service::Client& c, const std::stop_token& t) { c.getTokenBalanceAsync("s", "0xabc", "1", t); }},
    {"getRewardingWindow", TType::Struct,
     [](Service::Client& c, const std::stop_token& t) { c.getRewardingWindowAsync("s", "1", t); }},
};

TEST_F(ServiceClientTest, CallsReturnTheirResults) {
    LoginResponse login;
    login.SetSessionID("session-1");
    login.SetServerTime(1700000000000);
    TokenBalance balance;
    balance.SetCt(ContractType::KRN);
    balance.SetTokens("15");
    RewardingWindow window;
    window.SetNftID("1");
    window.SetSecs(120);
    // Replies are used up in the order they are queued, so this order must match that of the calls
    // below.
    memory->QueueReply(Reply("login", Result(TType::Struct, [&](TProtocol& p) { login.WriteAsync(p, NONE); })));
    memory->QueueReply(Reply("trackEvents", Result(TType::Bool, [](TProtocol& p) { p.WriteBoolAsync(true, NONE); })));
    memory->QueueReply(
        Reply("getTokenBalance", Result(TType::Struct, [&](TProtocol& p) { balance.WriteAsync(p, NONE); })));
    memory->QueueReply(
        Reply("getRewardingWindow", Result(TType::Struct, [&](TProtocol& p) { window.WriteAsync(p, NONE); })));

    EXPECT_EQ(client->loginAsync(LoginRequest(), NONE), login);
    EXPECT_TRUE(client->trackEventsAsync("session-1", {}, NONE));
    EXPECT_EQ(client->getTokenBalanceAsync("session-1", "0xabc", "1", NONE), balance);
    EXPECT_EQ(client->getRewardingWindowAsync("session-1", "1", NONE), window);
}

// One call after another on a new client: each request is its arguments record, with sequence ids 1, 2, 3, 4.
TEST_F(ServiceClientTest, RequestsCarryTheirArgumentsAndSequenceIds) {
    // The numbers are wire type codes: 11 is a string, 12 a struct and 15 a list. In the login
    // request, field 1 opens a struct, the first stop ends the empty LoginRequest and the second
    // ends the arguments. For trackEvents, the list header gives element type 12 and count 1, then
    // come one stop for the empty event and one for the arguments.
    const std::vector<uint8_t> expected[] = {
        WireBytes().Message("login", 1, 1).Field(12, 1).Stop().Stop().bytes,
        WireBytes().Message("trackEvents", 1, 2).Field(11, 1).Str("s").Field(15, 2).U8(12).I32(1).Stop().Stop().bytes,
        WireBytes()
            .Message("getTokenBalance", 1, 3)
            .Field(11, 1)
            .Str("s")
            .Field(11, 2)
            .Str("0xabc")
            .Field(11, 3)
            .Str("1")
            .Stop()
            .bytes,
        WireBytes().Message("getRewardingWindow", 1, 4).Field(11, 1).Str("s").Field(11, 2).Str("1").Stop().bytes,
    };
    for (const Call& call : CALLS) {
        memory->QueueReply(Reply(call.name, Result(call.successType, [&call](TProtocol& p) {
                                     // The reply has to fit the method: a Bool result needs a
                                     // value, while a struct result can be an empty record, which
                                     // is a lone stop.
                                     if (call.successType == TType::Bool) {
                                         p.WriteBoolAsync(true, NONE);
                                     } else {
                                         p.WriteFieldStopAsync(NONE); // an empty record
                                     }
                                 })));
        call.run(*client, NONE);
    }
    // An assertion rather than an expectation, because the loop below indexes four requests and
    // must not run with fewer.
    ASSERT_EQ(memory->FlushedRequests().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(memory->FlushedRequests()[i], expected[i]) << CALLS[i].name;
    }
}

TEST_F(ServiceClientTest, TrackEventsWritesTheEventList) {
    // Answering false shows that a false result comes back as an ordinary value and is not taken
    // for a missing one.
    memory->QueueReply(Reply("trackEvents", Result(TType::Bool, [](TProtocol& p) { p.WriteBoolAsync(false, NONE); })));
    AnalyticsEvent event;
    event.SetName("Level_Start");
    EXPECT_FALSE(client->trackEventsAsync("s", {event, event}, NONE));
    // The list count is 2 and each event closes with its own stop; the third stop ends the
    // arguments record.
    const std::vector<uint8_t> expected = WireBytes()
                                              .Message("trackEvents", 1, 1)
                                              .Field(11, 1)
                                              .Str("s")
                                              .Field(15, 2)
                                              .U8(12)
                                              .I32(2)
                                              .Field(11, 1)
                                              .Str("Level_Start")
                                              .Stop()
                                              .Field(11, 1)
                                              .Str("Level_Start")
                                              .Stop()
                                              .Stop()
                                              .bytes;
    EXPECT_EQ(memory->FlushedRequests().at(0), expected);
}

TEST_F(ServiceClientTest, ExceptionReplyRaisesTheApplicationException) {
    memory->QueueReply(Reply(
        "login",
        [](TProtocol& p) {
            // In a message of type Exception the body is the application exception itself, with no
            // result record around it.
            TApplicationException(TApplicationException::ExceptionType::InternalError, "boom").WriteAsync(p, NONE);
        },
        TMessageType::Exception));
    try {
        client->loginAsync(LoginRequest(), NONE);
        // Reached only when the call did not throw. An exception of another type is not caught
        // here and fails the test as well.
        ADD_FAILURE() << "no failure";
    } catch (const TApplicationException& e) {
        EXPECT_EQ(e.Type(), TApplicationException::ExceptionType::InternalError);
        EXPECT_EQ(e.Message(), "boom");
        EXPECT_EQ(e.ToString(), "Solvo.Platform.Thrift.TApplicationException: boom");
    }
}

TEST_F(ServiceClientTest, ReplyWithoutResultRaisesMissingResult) {
    for (const Call& call : CALLS) {
        SCOPED_TRACE(call.name);
        // A null success function and no error leave a result record without fields. The client
        // must report that as a failure naming the method, for example "login failed: unknown
        // result", instead of returning a default value. One client serves the whole loop, so it
        // must also stay usable after a failed call.
        memory->QueueReply(Reply(call.name, Result(call.successType, nullptr)));
        try {
            call.run(*client, NONE);
            ADD_FAILURE() << "no failure";
        } catch (const TApplicationException& e) {
            EXPECT_EQ(e.Type(), TApplicationException::ExceptionType::MissingResult);
            EXPECT_EQ(e.Message(), std::string(call.name) + " failed: unknown result");
        }
    }
}

TEST_F(ServiceClientTest, ErrorFieldRaisesTheServiceError) {
    ServiceError error;
    error.SetCode(ErrorCode::InvalidSession);
    error.SetMsg("session expired");
    error.SetParams(std::map<std::string, std::string>{{"session", "s-1"}});
    for (const Call& call : CALLS) {
        SCOPED_TRACE(call.name);
        // Only field 1 is present in this reply. The pointer to the local error is safe to pass
        // because Reply has written the bytes before this statement ends.
        memory->QueueReply(Reply(call.name, Result(call.successType, nullptr, &error)));
        try {
            call.run(*client, NONE);
            ADD_FAILURE() << "no failure";
        } catch (const ServiceError& e) {
            EXPECT_EQ(e, error);
            // Checks that the map of parameters arrives with the thrown error and can be read by
            // key.
            EXPECT_EQ(e.Params().at("session"), "s-1");
        }
    }
}

TEST_F(ServiceClientTest, CanceledCallFailsBeforeAnythingIsSent) {
    std::stop_source source;
    // The stop is requested before any call starts, and no reply is queued, so each call has to
    // fail on the token alone.
    source.request_stop();
    for (const Call& call : CALLS) {
        SCOPED_TRACE(call.name);
        EXPECT_THROW(call.run(*client, source.get_token()), OperationCanceledException);
        EXPECT_TRUE(memory->FlushedRequests().empty());
        memory->Clear();
    }
}

TEST_F(ServiceClientTest, TruncatedReplyFailsAsShortRead) {
    std::vector<uint8_t> reply = Reply("login", Result(TType::Struct, [](TProtocol& p) {
                                           LoginResponse response;
                                           response.SetSessionID("abcdef");
                                           response.WriteAsync(p, NONE);
                                       }));
    // The cuts leave nothing at all, 3 bytes (too few for even one 32-bit number), half the reply,
    // and all but the last byte, which is the stop of the result record. Even that last case must
    // fail, although the whole LoginResponse has arrived by then.
    for (size_t cut : {size_t{0}, size_t{3}, reply.size() / 2, reply.size() - 1}) {
        SCOPED_TRACE(cut);
        memory->QueueReply(std::vector<uint8_t>(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(cut)));
        try {
            client->loginAsync(LoginRequest(), NONE);
            ADD_FAILURE() << "no failure";
        } catch (const TTransportException& e) {
            EXPECT_EQ(e.ExType(), TTransportException::ExceptionType::EndOfFile);
        }
    }
}

TEST(ServiceClientConstructionTest, NullProtocolsAreRefusedByName) {
    auto protocol = std::make_shared<TBinaryProtocol>(std::make_unique<TMemoryTransport>());
    // One argument is null and the other valid in each case, so the exception text can only come
    // from the null one. It must equal the parameter name exactly.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { Service::Client(nullptr, protocol); }, "inputProtocol"},
        {[&] { Service::Client(protocol, nullptr); }, "outputProtocol"},
    };
    for (const auto& [make, name] : cases) {
        try {
            make();
            ADD_FAILURE() << "no failure";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), name);
        }
    }
}

} // namespace
