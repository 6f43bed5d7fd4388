/*
 * Drives a relay connection over fake sockets and a clock that moves only when a test moves it, so
 * reconnect times can be checked to the millisecond. What a socket hears waits in a queue; a tick
 * drains the queue and then lets the relay act. The tests read the frames the relay wrote to the
 * newest socket and answer them by id. They cover the signed connect address, recovery after a
 * drop, and which deliveries are acknowledged, handed on or refused.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "sdk/wallet/session/v2/Base64.h"
#include "sdk/wallet/session/v2/Ed25519.h"
#include "sdk/wallet/session/v2/RelayAuthToken.h"
#include "sdk/wallet/session/v2/RelayConnection.h"
#include "tests/sdk/wallet/session/FakeWebSocket.h"

using namespace VeyraSDK::Scripts::Wallet::Session::V2;
using wallet_test::FakeSocketState;

namespace {

// Holds the relay and what its callbacks record. The callbacks capture this, so a rig must stay
// where it was made; the relay is declared after the lists it writes to and is therefore destroyed
// before them.
struct RelayRig {
    engine::Log log{false};
    engine::MainThreadQueue frameLoop{log}; // what the sockets hear waits here, as on an engine's frame loop
    int64_t nowMs = 1798214870000;
    // The factory adds one entry per connection, so the size counts connects and the last entry is
    // the current socket.
    std::vector<std::shared_ptr<FakeSocketState>> sockets;
    std::vector<std::string> lines;
    std::vector<std::pair<std::string, std::string>> delivered;
    std::unique_ptr<RelayConnection> relay;
    const std::string topicA = std::string(64, 'a');
    const std::string topicB = std::string(64, 'b');

    RelayRig() {
        RelayConnectionOptions options;
        options.relayAddress = "ws://127.0.0.1:39057";
        options.projectId = "local project";
        options.clientSeed = Bytes(32, 3);
        options.subject = std::string(64, 'e');
        options.sockets = wallet_test::FakeFactory(&sockets, frameLoop);
        options.nowMs = [this] { return nowMs; };
        options.logLine = [this](const std::string& line) { lines.push_back(line); };
        relay = std::make_unique<RelayConnection>(options, [this](const std::string& topic, const std::string& message,
                                                                  int64_t) { delivered.emplace_back(topic, message); });
    }
    FakeSocketState& Socket() { return *sockets.back(); }
    // One frame: what the socket heard, then the relay's tick.
    void Tick() {
        frameLoop.Drain();
        relay->Tick();
    }
    void Open() {
        Socket().Open();
        Tick();
    }
    // Looks at the newest socket alone, so after a reconnect the count starts from nothing.
    // Acknowledgements have no method; the made-up name ack finds frames with a result instead.
    std::vector<nlohmann::json> Sent(const std::string& method) {
        std::vector<nlohmann::json> found;
        for (const std::string& text : Socket().sent) {
            nlohmann::json frame = nlohmann::json::parse(text);
            if (frame.value("method", "") == method || (method == "ack" && frame.contains("result"))) {
                found.push_back(frame);
            }
        }
        return found;
    }
    std::string Delivery(const std::string& id, const std::string& topic, const std::string& message) {
        return nlohmann::json{{"id", id},
                              {"jsonrpc", "2.0"},
                              {"method", "irn_subscription"},
                              {"params", {{"id", "sub"}, {"data", {{"topic", topic}, {"message", message}}}}}}
            .dump();
    }
    void Deliver(const std::string& text) {
        Socket().Deliver(text);
        Tick();
    }
    // Repeats the request's id, by which the relay finds what is being answered.
    void Answer(const nlohmann::json& request, const nlohmann::json& result) {
        Deliver(nlohmann::json{{"id", request["id"]}, {"jsonrpc", "2.0"}, {"result", result}}.dump());
    }
};

} // namespace

TEST(V2RelayConnection, ConnectsWithASignedTokenForTheRelayAddressAndTheSortedQuery) {
    RelayRig rig;
    rig.relay->Connect();
    const std::string url = rig.Socket().url;
    EXPECT_EQ(url.rfind("ws://127.0.0.1:39057/?auth=", 0), 0u) << url;
    const size_t project = url.find("&projectId=local%20project&ua=");
    ASSERT_NE(project, std::string::npos);
    EXPECT_NE(url.find("&useOnCloseEvent=true"), std::string::npos);
    const std::string token = url.substr(url.find("auth=") + 5, project - url.find("auth=") - 5);
    // The claims lie between the first and the last dot; they are then put back into padded
    // standard Base64.
    std::string payload = token.substr(token.find('.') + 1, token.rfind('.') - token.find('.') - 1);
    for (char& c : payload)
        c = c == '-' ? '+' : c == '_' ? '/' : c;
    while (payload.size() % 4)
        payload += '=';
    const Bytes raw = *Base64Decode(payload);
    const nlohmann::json claims = nlohmann::json::parse(std::string(raw.begin(), raw.end()));
    EXPECT_EQ(claims["aud"], "ws://127.0.0.1:39057");
    EXPECT_EQ(claims["iat"], rig.nowMs / 1000);
    EXPECT_EQ(claims["exp"], rig.nowMs / 1000 + 86400);
    // The rig's seed is the same 32 bytes, so the issuer can be worked out here.
    EXPECT_EQ(claims["iss"], RelayAuthToken::DidKey(*Ed25519::PublicKey(Bytes(32, 3))));

    // Every connect signs anew (a later time, a later token); the client id stays.
    rig.nowMs += 5000;
    EXPECT_NE(rig.relay->ConnectUrl(), url);
}

TEST(V2RelayConnection, ADroppedSocketReconnectsWithBackOffResubscribesOnceAndResendsWhatWasNotConfirmed) {
    RelayRig rig;
    rig.relay->Subscribe(rig.topicA);
    // Both calls come before the connect and must wait until the socket opens.
    rig.relay->Publish(rig.topicA, "queued", 300, 1100, true);
    rig.relay->Connect();
    rig.Open();
    ASSERT_EQ(rig.Sent("irn_subscribe").size(), 1u);
    const nlohmann::json subscribe = rig.Sent("irn_subscribe")[0];
    EXPECT_EQ(subscribe["params"]["topic"], rig.topicA);
    const std::vector<nlohmann::json> published = rig.Sent("irn_publish");
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(
        published[0]["params"],
        (nlohmann::json{{"topic", rig.topicA}, {"message", "queued"}, {"ttl", 300}, {"tag", 1100}, {"prompt", true}}));
    rig.Answer(subscribe, "sub-a");
    rig.relay->Subscribe(rig.topicB);
    rig.Answer(rig.Sent("irn_subscribe")[1], "sub-b");

    // Away: the socket drops before the relay confirms the publish; another is made meanwhile.
    rig.Socket().Drop();
    rig.Tick();
    rig.relay->Publish(rig.topicB, "while away", 86400, 1112, false);
    EXPECT_EQ(rig.sockets.size(), 1u);
    // The wait doubles after each failure. One millisecond short of it nothing may open: a socket
    // opened too soon would already be in the count taken before, and the next tick would not add
    // another.
    for (int64_t wait : {int64_t{1000}, int64_t{2000}, int64_t{4000}}) {
        rig.nowMs += wait - 1;
        rig.Tick();
        const size_t before = rig.sockets.size();
        rig.nowMs += 1;
        rig.Tick();
        ASSERT_EQ(rig.sockets.size(), before + 1) << "back-off " << wait;
        rig.Socket().Drop(); // the relay is still away
        rig.Tick();
    }
    rig.nowMs += 8000;
    rig.Tick();
    rig.Open();
    // Several topics are renewed with one batch request, not one by one.
    EXPECT_TRUE(rig.Sent("irn_subscribe").empty());
    const std::vector<nlohmann::json> batch = rig.Sent("irn_batchSubscribe");
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(batch[0]["params"]["topics"], (nlohmann::json{rig.topicA, rig.topicB}));
    // The publish sent but not confirmed before the drop goes again, with the one made while away;
    // both stay pending until they are answered.
    ASSERT_EQ(rig.Sent("irn_publish").size(), 2u);
    EXPECT_EQ(rig.relay->PendingPublishes(), 2u);
    for (const nlohmann::json& p : rig.Sent("irn_publish"))
        rig.Answer(p, true);
    EXPECT_EQ(rig.relay->PendingPublishes(), 0u);
    // After a good connect the back-off starts again at one second.
    rig.Answer(batch[0], nlohmann::json{"sub-a2", "sub-b2"});
    rig.Socket().Drop();
    rig.Tick();
    rig.nowMs += 1000;
    rig.Tick();
    EXPECT_EQ(rig.sockets.size(), 6u);

    // Leaving a topic uses the relay's id for it; a closed relay does not come back.
    rig.Open();
    rig.relay->Unsubscribe(rig.topicA);
    ASSERT_EQ(rig.Sent("irn_unsubscribe").size(), 1u);
    EXPECT_EQ(rig.Sent("irn_unsubscribe")[0]["params"]["id"], "sub-a2");
    rig.relay->Close();
    rig.Socket().Drop();
    rig.Tick();
    // A minute is longer than any wait seen above, so a pending reconnect would show as a seventh
    // socket.
    rig.nowMs += 60000;
    rig.Tick();
    EXPECT_EQ(rig.sockets.size(), 6u);
}

TEST(V2RelayConnection, AcknowledgesEveryDeliveryAndHandsOnOnlyNewOnesForItsTopics) {
    RelayRig rig;
    rig.relay->Subscribe(rig.topicA);
    rig.relay->Connect();
    rig.Open();
    rig.Deliver(rig.Delivery("17982148706880019999", rig.topicA, "one"));
    rig.Deliver(rig.Delivery("17982148706880020000", rig.topicA, "one")); // the same message again
    rig.Deliver(rig.Delivery("3", rig.topicB, "stranger"));
    rig.Deliver(rig.Delivery("4", rig.topicA, "two"));
    ASSERT_EQ(rig.delivered.size(), 2u);
    EXPECT_EQ(rig.delivered[0].second, "one");
    EXPECT_EQ(rig.delivered[1].second, "two");
    const std::vector<nlohmann::json> acks = rig.Sent("ack");
    // All four are acknowledged, the repeat and the stranger too: the answer says that the frame
    // arrived, not that it was wanted. The repeat had a new id, so an id alone could not have
    // given it away.
    ASSERT_EQ(acks.size(), 4u);
    EXPECT_EQ(acks[0]["id"], "17982148706880019999");
    EXPECT_EQ(acks[0]["result"], true);

    // Bad frames: dropped with a line each, nothing handed on, the socket kept.
    rig.lines.clear();
    // Cut-off JSON, a frame with neither method nor result, a topic that is not hex, and 300 KiB
    // of blanks.
    for (const std::string& bad : {std::string("{"), std::string(R"({"id":1,"jsonrpc":"2.0"})"),
                                   rig.Delivery("5", "XYZ", "m"), std::string(300 * 1024, ' ')}) {
        rig.Deliver(bad);
    }
    EXPECT_EQ(rig.delivered.size(), 2u);
    EXPECT_EQ(rig.lines.size(), 4u);
    // A well-formed request with an unknown method is different: it gets the JSON-RPC error for a
    // method not found.
    rig.Deliver(R"({"id":7,"jsonrpc":"2.0","method":"irn_unknown","params":{}})");
    EXPECT_EQ(nlohmann::json::parse(rig.Socket().sent.back())["error"]["code"], -32601);
    for (const std::string& line : rig.lines) {
        EXPECT_EQ(line.find(rig.topicA), std::string::npos) << line;
        EXPECT_EQ(line.find(rig.topicB), std::string::npos) << line;
    }
}
