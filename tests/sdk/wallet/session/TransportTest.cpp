/*
 * Tests what the session client is built on: a transport that exchanges JSON frames with a bridge
 * over a web socket, a delegator that hands messages to listeners, and the ids and records of
 * JSON-RPC messages. TransportRig puts a transport on a fake socket and keeps one log of frames
 * sent and messages received, so that their order can be compared. Socket events need a run of
 * engine.Frame before their effect is checked. The delegator, id and record tests use no engine.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "sdk/wallet/session/EventDelegator.h"
#include "sdk/wallet/session/NativeWebSocketTransport.h"
#include "sdk/wallet/session/RpcPayloadId.h"
#include "tests/sdk/wallet/session/FakeWebSocket.h"

using namespace VeyraSDK::Scripts;
using namespace VeyraSDK::Scripts::Wallet::Session;
using wallet_test::FakeSocketState;

namespace {

struct TransportRig {
    engine::Engine engine{engine::EngineConfig{0x5EED, false}};
    engine::LogCapture capture{engine.GetLog()};
    std::vector<std::shared_ptr<FakeSocketState>> sockets;
    // The scene owns the object and its transport, so these references are declared after the
    // engine. A test that destroys the transport must not use the reference afterwards.
    engine::GameObject& object = engine.GetScene().CreateObject("WalletConnect");
    NativeWebSocketTransport& transport = object.AddComponent<NativeWebSocketTransport>();
    std::vector<std::string> log; // what happened, in order: "sent:<type>" and "received:<topic>"

    TransportRig() {
        transport.SetSocketFactory(wallet_test::FakeFactory(&sockets, engine.GetMainThreadQueue()));
        transport.MessageReceived.Add([this](NativeWebSocketTransport*, const MessageReceivedEventArgs& args) {
            // Frames already sent are logged before the message itself. Without this an ack would
            // be noticed only at a later look, and the log could not show that it went out first.
            Record();
            log.push_back("received:" + args.Message.Topic);
        });
    }
    FakeSocketState& Socket() { return *sockets.back(); }
    // Notes the frames sent since the last look.
    void Record() {
        if (sockets.empty()) return;
        while (seen < Socket().sent.size()) {
            log.push_back("sent:" + nlohmann::json::parse(Socket().sent[seen++])["type"].get<std::string>());
        }
    }
    bool OpenTransport() {
        bool opened = false;
        transport.Open("https://bridge.example:8443/path", [&](bool ok) { opened = ok; });
        // Open has to come first, since it makes the socket that Socket() returns. The callback
        // then runs once the fake socket has opened and a frame has passed that on.
        Socket().Open();
        engine.Frame(0.016); // the socket reports open
        return opened;
    }
    // Index of the first frame in Socket().sent that is not in the log yet.
    size_t seen = 0;
};

} // namespace

TEST(NativeWebSocketTransport, BridgeAddressesBecomeWebSocketAddresses) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : {
             Case{"https://bridge.example/", "wss://bridge.example/"},
             Case{"http://127.0.0.1:5000", "ws://127.0.0.1:5000"},
             Case{"http://bridge.example/?next=http://x", "ws://bridge.example/?next=ws://x"},
             Case{"https://bridge.example/?next=https://x", "wss://bridge.example/?next=wss://x"},
             Case{"wss://bridge.example", "wss://bridge.example"},
             Case{"ws://bridge.example/http", "ws://bridge.example/http"},
         }) {
        EXPECT_EQ(NativeWebSocketTransport::ToWebSocketUrl(c.in), c.out) << c.in;
    }
}

TEST(NativeWebSocketTransport, OpenMakesOneSocketAndCompletesWhenItOpens) {
    TransportRig rig;
    EXPECT_TRUE(rig.OpenTransport());
    EXPECT_EQ(rig.Socket().url, "wss://bridge.example:8443/path");
    EXPECT_EQ(rig.transport.CurrentUrl(), "wss://bridge.example:8443/path");
    EXPECT_EQ(rig.sockets.size(), 1u);
    EXPECT_TRUE(rig.Socket().connected);
    EXPECT_NE(rig.transport.Client(), nullptr);
    EXPECT_FALSE(rig.transport.Opened()); // only a subscription counts

    // A second open replaces the socket: the first is let go and calls back no more.
    bool reopened = false;
    rig.transport.Open("ws://bridge.example", [&](bool ok) { reopened = ok; });
    ASSERT_EQ(rig.sockets.size(), 2u);
    EXPECT_TRUE(rig.sockets[0]->destroyed);
    // Sent through the replaced socket. The empty log at the end shows that it was not handed on
    // as a message.
    rig.sockets[0]->Deliver(R"({"topic":"old","type":"pub","payload":""})");
    rig.Socket().Open();
    rig.engine.Frame(0.016);
    EXPECT_TRUE(reopened);
    rig.Record();
    EXPECT_TRUE(rig.log.empty());
}

TEST(NativeWebSocketTransport, AnOpenThatEndsInACloseReportsFailure) {
    TransportRig rig;
    // The starting values are the opposite of what is expected, so a callback that never runs
    // fails the test, and the count catches one that runs twice.
    int calls = 0;
    bool opened = true;
    rig.transport.Open("ws://127.0.0.1:1", [&](bool ok) { ++calls, opened = ok; });
    rig.engine.Frame(0.016);
    rig.Socket().Drop();
    rig.engine.Frame(0.016);
    rig.engine.Frame(0.016);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(opened);

    // Without a way to make sockets the open fails at once.
    TransportRig unmade;
    // With an empty factory no socket can be made. The callback runs inside Open, so the checks
    // below need no frame.
    unmade.transport.SetSocketFactory({});
    calls = 0;
    opened = true;
    unmade.transport.Open("ws://127.0.0.1:1", [&](bool ok) { ++calls, opened = ok; });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(unmade.capture.Contains("OnError no web socket factory", engine::LogLevel::Error));
}

TEST(NativeWebSocketTransport, EveryMessageIsAcknowledgedOnceBeforeItIsHandedOn) {
    TransportRig rig;
    ASSERT_TRUE(rig.OpenTransport());
    rig.Socket().Deliver(R"({"topic":"t1","type":"pub","payload":"{}","silent":true})");
    rig.Socket().Deliver(R"({"topic":"t2","type":"pub","payload":"{}","silent":false})");
    rig.engine.Frame(0.016);
    rig.Record();
    // Both messages arrive in the same frame, yet the acks are not gathered up: each message is
    // acknowledged and handed on before the next one is.
    EXPECT_EQ(rig.log, (std::vector<std::string>{"sent:ack", "received:t1", "sent:ack", "received:t2"}));
    for (size_t i = 0; i < 2; ++i) {
        // The ack repeats the topic of its message but not its silent flag: t2 came with false and
        // its ack still says true.
        const auto ack = nlohmann::json::parse(rig.Socket().sent[i]);
        EXPECT_EQ(
            ack, (nlohmann::json{{"topic", i == 0 ? "t1" : "t2"}, {"type", "ack"}, {"payload", ""}, {"silent", true}}));
    }
}

TEST(NativeWebSocketTransport, FramesThatAreNotBridgeMessagesAreDroppedWithALogLine) {
    TransportRig rig;
    ASSERT_TRUE(rig.OpenTransport());
    // Each frame fails for a different reason: not JSON, not an object, no topic, an unknown type,
    // a payload that is not a string, and bytes that are not valid UTF-8.
    for (const char* frame : {"not json", "[]", R"({"type":"pub"})", R"({"topic":"t","type":"shout"})",
                              R"({"topic":"t","type":"pub","payload":7})", "\xff\xfe"}) {
        rig.Socket().Deliver(frame);
    }
    // A good frame after the bad ones shows that the connection is still in use. The single ack
    // below also shows that dropped frames are not acknowledged.
    rig.Socket().Deliver(R"({"topic":"ok","type":"pub","payload":""})");
    rig.engine.Frame(0.016);
    rig.Record();
    EXPECT_EQ(rig.log, (std::vector<std::string>{"sent:ack", "received:ok"}));
    EXPECT_TRUE(rig.capture.Contains("Exception the frame is not a bridge message", engine::LogLevel::Error));
}

TEST(NativeWebSocketTransport, TwoSubscribesSendTwoSubsAndRecordTheTopicOnce) {
    TransportRig rig;
    ASSERT_TRUE(rig.OpenTransport());
    EXPECT_TRUE(rig.transport.Subscribe("client-id"));
    EXPECT_TRUE(rig.transport.Subscribe("client-id"));
    EXPECT_TRUE(rig.transport.Subscribe("other"));
    // Three calls give three frames but only two topics. A repeated subscribe is still sent to the
    // bridge and still returns true; just the record of topics leaves out the duplicate.
    ASSERT_EQ(rig.Socket().sent.size(), 3u);
    EXPECT_EQ(nlohmann::json::parse(rig.Socket().sent[0]),
              (nlohmann::json{{"topic", "client-id"}, {"type", "sub"}, {"payload", ""}, {"silent", true}}));
    EXPECT_EQ(rig.transport.SubscribedTopics(), (std::vector<std::string>{"client-id", "other"}));
    EXPECT_TRUE(rig.transport.Opened());
}

TEST(NativeWebSocketTransport, CloseLetsTheSocketGoAndClearsOpened) {
    TransportRig rig;
    ASSERT_TRUE(rig.OpenTransport());
    rig.transport.Subscribe("t");
    rig.transport.Close();
    EXPECT_FALSE(rig.transport.Opened());
    EXPECT_EQ(rig.transport.Client(), nullptr);
    // Sending on a closed transport is reported through the return value, so callers have to check
    // it.
    EXPECT_FALSE(rig.transport.SendMessage(NetworkMessage{"t", "pub", "", true}));
    // The socket is looked at after a frame here, while Dispose in the next test has let it go by
    // the time it returns.
    rig.engine.Frame(0.016);
    EXPECT_TRUE(rig.Socket().destroyed);
    // Close ends the connection without cancelling it, which is what sets it apart from Dispose.
    EXPECT_FALSE(rig.Socket().cancelled);
}

TEST(NativeWebSocketTransport, DisposeCancelsAndDestroyingTheTransportClosesItsSocket) {
    TransportRig rig;
    ASSERT_TRUE(rig.OpenTransport());
    rig.transport.Dispose();
    EXPECT_TRUE(rig.Socket().cancelled);
    EXPECT_TRUE(rig.Socket().destroyed);
    EXPECT_EQ(rig.transport.Client(), nullptr);

    // A disposed transport can be opened again. It gets a new socket, so the flags checked below
    // are not those set by Dispose.
    ASSERT_TRUE(rig.OpenTransport());
    // Destroying the component has taken effect once the next frame has run, and it lets the
    // socket go as Close does, without cancelling.
    rig.engine.GetScene().Destroy(&rig.transport);
    rig.engine.Frame(0.016);
    EXPECT_TRUE(rig.Socket().destroyed);
    EXPECT_FALSE(rig.Socket().cancelled);
}

TEST(RpcPayloadId, IsMillisecondsTimesAThousandPlusASmallRandom) {
    const auto before =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const int64_t id = RpcPayloadId::Generate();
    const auto after =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Dividing by 1000 removes the random part and leaves the milliseconds. Both bounds include
    // equality, because all three times may fall in the same millisecond.
    EXPECT_GE(id / 1000, before);
    EXPECT_LE(id / 1000, after);
    EXPECT_EQ(RpcPayloadId::Compose(1700000000123, 999), 1700000000123999);
    // The random part is kept below 1000: a value of 1000 becomes 0 and is not carried over, which
    // would have given 1700000000124000 and so a wrong time.
    EXPECT_EQ(RpcPayloadId::Compose(1700000000123, 1000), 1700000000123000);
}

TEST(EventDelegator, RoutesResponsesByIdAndRequestsByMethodInOrder) {
    std::vector<std::string> logLines;
    EventDelegator delegator([&](const std::string& line) { logLines.push_back(line); });
    std::vector<std::string> calls;
    delegator.ListenForResponse<WCSessionRequestResponse>(42, [&](JsonRpcEvent<WCSessionRequestResponse>& e) {
        calls.push_back("first " + std::to_string(e.Response().ID));
        // The comma puts both calls into the one expression that the macro checks, and a
        // logic_error must come by the second call at the latest. It is caught here, inside the
        // listener, so the second listener still runs.
        EXPECT_THROW((e.SetResponse(e.Response()), e.SetResponse(e.Response())), std::logic_error);
    });
    // Listeners for the same id may ask for different record types. Each receives the text as its
    // own type, in the order in which they were added.
    delegator.ListenForResponse<JsonRpcResponse>(42, [&](JsonRpcEvent<JsonRpcResponse>& e) {
        calls.push_back(std::string("second ") + (e.Response().IsError() ? "error" : "ok"));
    });
    delegator.ListenFor<WCSessionUpdate>(WCSessionUpdate::METHOD, [&](JsonRpcEvent<WCSessionUpdate>& e) {
        calls.push_back("update " + std::string(e.Response().data.approved ? "approved" : "ended"));
    });

    const std::string response = R"({"id":42,"jsonrpc":"2.0","error":{"code":-32000,"message":"no"}})";
    // A message without a method is an answer, and its event is named "response:" plus its id. One
    // with a method is named after the method, as the update below shows.
    EXPECT_EQ(EventDelegator::EventIdOf(nlohmann::json::parse(response)), "response:42");
    EXPECT_TRUE(delegator.Trigger("response:42", response));
    const std::string update =
        R"({"id":7,"jsonrpc":"2.0","method":"wc_sessionUpdate","params":[{"approved":false,"chainId":null,"networkId":null,"accounts":null}]})";
    EXPECT_EQ(EventDelegator::EventIdOf(nlohmann::json::parse(update)), "wc_sessionUpdate");
    EXPECT_TRUE(delegator.Trigger("wc_sessionUpdate", update));
    // The event name decides and not the id in the text: nothing listens for response:43, so the
    // result is false although the text carries id 42.
    EXPECT_FALSE(delegator.Trigger("response:43", response));
    // A text that does not read as the listener's record is dropped for it, with a line.
    EXPECT_TRUE(delegator.Trigger("wc_sessionUpdate", R"({"id":8,"method":"wc_sessionUpdate","params":[]})"));
    EXPECT_EQ(calls, (std::vector<std::string>{"first 42", "second error", "update ended"}));
    // Trigger returned true for the unreadable text as well, because it tells whether there was a
    // listener and not whether that listener could read it. The log line is the only sign of the
    // difference.
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_EQ(logLines[0].rfind("Dropped wc_sessionUpdate", 0), 0u);
}

TEST(JsonRpcRecords, TheSessionRequestHasTheShapeWalletsRead) {
    ClientMeta meta{"A game", "https://veyra.example", {"https://veyra.example/icon.png"}, "Veyra Arena"};
    WcSessionRequest request("peer-1", meta, 137);
    const nlohmann::json json = request.ToJson();
    EXPECT_EQ(json["method"], "wc_sessionRequest");
    EXPECT_EQ(json["jsonrpc"], "2.0");
    EXPECT_GT(json["id"].get<int64_t>(), 0);
    // The params are an array that holds one object. Writing array() makes this certain, since
    // nlohmann otherwise chooses between array and object from the shape of the braces.
    EXPECT_EQ(json["params"], nlohmann::json::array({{{"peerId", "peer-1"},
                                                      {"peerMeta",
                                                       {{"description", "A game"},
                                                        {"url", "https://veyra.example"},
                                                        {"icons", {"https://veyra.example/icon.png"}},
                                                        {"name", "Veyra Arena"}}},
                                                      {"chainId", 137}}}));
    std::string error;
    // Types are not converted: an id or a chainId given as a string, an account given as a number
    // and an error that is not an object each make the whole record unreadable.
    for (const char* bad : {R"({"id":"1","result":{}})", R"({"id":1,"result":{"chainId":"137"}})",
                            R"({"id":1,"result":{"accounts":[1]}})", R"({"id":1,"error":"x"})"}) {
        EXPECT_FALSE(WCSessionRequestResponse::FromJson(nlohmann::json::parse(bad), &error)) << bad;
    }
    // An approval without accounts or peerMeta is still a readable record. Refusing an empty
    // account list is left to the client, as the session tests show.
    auto approved = WCSessionRequestResponse::FromJson(
        nlohmann::json::parse(
            R"({"id":1,"result":{"approved":true,"chainId":1,"networkId":0,"accounts":[],"peerId":"w"}})"),
        &error);
    ASSERT_TRUE(approved) << error;
    EXPECT_TRUE(approved->result->approved);
    EXPECT_TRUE(approved->result->accounts.empty());
}
