/*
 * Takes the wallet session client through pairing, approval, refusal, requests, retries, expiry
 * and disconnect without a network. ClientRig builds an engine, a client and fake sockets. A test
 * reads the key and the handshake topic out of the connection URI, decrypts what the client sent
 * and delivers encrypted answers. Socket events and session events need engine.Frame to be run
 * before their effect is checked. Retries and the age of a request follow the rig's nowMs, while
 * the time-out of an answer follows frame time.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletAccount.h"
#include "sdk/wallet/session/AESCipher.h"
#include "sdk/wallet/session/Hex.h"
#include "sdk/wallet/session/VeyraWalletConnect.h"
#include "tests/sdk/wallet/session/FakeWebSocket.h"

using namespace VeyraSDK::Scripts;
using namespace VeyraSDK::Scripts::Wallet::Session;
using wallet_test::FakeSocketState;

namespace {

// This has the form of an Ethereum address, 0x and 40 hex digits. Tests lengthen it or add other
// text to make accounts that must be refused.
const std::string WALLET = "0x1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e";

// The client against a scripted wallet on a fake socket: the test reads what the client publishes with the
// key from the connection URI and answers as a wallet would.
struct ClientRig {
    // Declared first, so it exists before the capture that reads its log and is destroyed after
    // it. The client lives in this engine's scene, which is why the rig holds it by bare pointer.
    engine::Engine engine{engine::EngineConfig{0x5EED, false}};
    engine::LogCapture capture{engine.GetLog()};
    std::vector<std::shared_ptr<FakeSocketState>> sockets;
    VeyraWalletConnect* client = nullptr;
    std::vector<std::string> events;
    std::optional<WalletConnectSession> session;
    // The client's clock. It moves only when a test changes it, so a retry or an expiry can be
    // checked to the exact millisecond.
    int64_t nowMs = 1000000;

    // refuseSends: sends that fail on the first socket although it is open; reachable: the first socket opens.
    explicit ClientRig(int refuseSends = 0, int64_t bridgeTtlSeconds = 600, bool reachable = true) {
        // Done before the client is made, so that lines it logs while starting also reach the
        // capture.
        VeyraSdk::Of(engine).Logger().SetTarget(&engine.GetLog());
        VeyraSdk::Of(engine).Logger().EnableVerboseLogging();
        WalletConnectSettings settings;
        settings.defaultWallet = Wallets::None; // no registry fetch here
        settings.customBridgeUrl = "https://bridge.example";
        settings.bridgeTtlSeconds = bridgeTtlSeconds;
        WalletConnectPlatform platform;
        platform.sockets = wallet_test::FakeFactory(&sockets, engine.GetMainThreadQueue());
        // This callback and the handlers below capture the rig's address, so a rig must stay where
        // it was built.
        platform.nowMs = [this] { return nowMs; };
        client = &engine.GetScene().CreateObject("WalletConnect").AddComponent<VeyraWalletConnect>(settings, platform);
        // The handlers are added before Initialize, so no event of the first connection can be
        // missed.
        client->SessionConnected.Add([this](WalletConnectClient*, WalletConnectSession s) {
            events.push_back("connected");
            session = s;
        });
        client->SessionDisconnected.Add([this](WalletConnectClient*) { events.push_back("disconnected"); });
        client->SessionRejected.Add([this](WalletConnectClient*, std::string m) { events.push_back("rejected " + m); });
        client->Initialize();
        // Socket() takes the last element of sockets and needs at least one. This frame lets the
        // client make its first socket.
        engine.Frame(0.016);
        // Set while the socket is not yet open, so that the very first subscribe already fails.
        Socket().refuseSends = refuseSends;
        if (reachable) {
            Socket().Open();
        } else {
            // Closing a socket that never opened stands for a bridge that cannot be reached.
            Socket().Drop();
        }
        engine.Frame(0.016);
    }
    // The logger holds a pointer to the engine's log, so it is cleared before the engine is
    // destroyed with the other members.
    ~ClientRig() { VeyraSdk::Of(engine).Logger().SetTarget(nullptr); }

    // The newest socket. After a reconnect the earlier ones stay in the vector, so its size tells
    // how many were made.
    FakeSocketState& Socket() { return *sockets.back(); }
    // The key is the last parameter of the URI, so all that follows the five characters of "&key="
    // is its hex text. It is read again on each call because a refused session is replaced by one
    // with a new URI.
    std::vector<uint8_t> Key() const {
        const std::string uri = client->ConnectionUri();
        return *Hex::FromHex(uri.substr(uri.find("&key=") + 5));
    }
    // In "wc:8f4c-11@1?..." the topic starts at index 3 and the @ is at index 10, so substr(3, 7)
    // gives "8f4c-11".
    std::string HandshakeTopic() const {
        const std::string uri = client->ConnectionUri();
        return uri.substr(3, uri.find('@') - 3);
    }
    // The last "pub" the client sent, decrypted.
    nlohmann::json LastPublished() {
        // The search runs backwards and passes over acks and subs, which may come after the last
        // pub. Decryption uses the current key, so a pub from a replaced session cannot be read
        // this way. With no pub at all the result is a JSON null.
        for (auto it = Socket().sent.rbegin(); it != Socket().sent.rend(); ++it) {
            const nlohmann::json frame = nlohmann::json::parse(*it);
            if (frame["type"] != "pub") continue;
            std::string error;
            // The payload is JSON text inside a JSON string: first the encrypted envelope is read
            // from it, then the decrypted text is parsed as the message itself.
            auto payload = EncryptedPayload::FromJson(frame["payload"].get<std::string>(), &error);
            return nlohmann::json::parse(*AESCipher::DecryptWithKey(Key(), *payload, &error));
        }
        return {};
    }
    // Builds what a wallet would send: the message is encrypted with the session key and put as
    // text into a pub. The topic stays outside the encryption, so a test can address a correctly
    // encrypted message to the wrong receiver.
    std::string Frame(const std::string& topic, const nlohmann::json& message) {
        std::string error;
        auto payload = AESCipher::EncryptWithKey(Key(), message.dump(), &error);
        return nlohmann::json{{"topic", topic}, {"type", "pub"}, {"payload", payload->ToJson()}, {"silent", true}}
            .dump();
    }
    void Deliver(const std::string& frame) {
        Socket().Deliver(frame);
        engine.Frame(0.016); // received, acknowledged, handled
        engine.Frame(0.016); // the session event is raised
    }
    // The client matches an answer to its request by id, so the id is copied from the last pub.
    // Call this while the session request is still the latest one; after another request it would
    // carry that request's id.
    nlohmann::json Approval(nlohmann::json accounts) {
        return {{"id", LastPublished()["id"]},
                {"jsonrpc", "2.0"},
                {"result",
                 {{"approved", true},
                  {"chainId", 137},
                  {"networkId", 0},
                  {"accounts", accounts},
                  {"peerId", "wallet-peer"},
                  {"peerMeta", {{"name", "W"}, {"url", "https://w.example"}, {"icons", nlohmann::json::array()}}}}}};
    }
};

} // namespace

TEST(VeyraWalletConnect, PublishesTheSessionRequestToTheHandshakeTopicAndListensOnItsClientId) {
    ClientRig rig;
    const std::string uri = rig.client->ConnectionUri();
    EXPECT_EQ(uri.rfind("wc:", 0), 0u);
    EXPECT_NE(uri.find("@1?bridge=https%3A%2F%2Fbridge.example&key="), std::string::npos);
    EXPECT_EQ(rig.Key().size(), 32u);
    // The subscribe goes out before the request, so the client already listens on its own id when
    // a wallet answers.
    ASSERT_EQ(rig.Socket().sent.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(rig.Socket().sent[0]),
              (nlohmann::json{{"topic", rig.client->ClientId()}, {"type", "sub"}, {"payload", ""}, {"silent", true}}));
    const nlohmann::json pub = nlohmann::json::parse(rig.Socket().sent[1]);
    EXPECT_EQ(pub["topic"], rig.HandshakeTopic());
    const nlohmann::json request = rig.LastPublished();
    EXPECT_EQ(request["method"], "wc_sessionRequest");
    EXPECT_EQ(request["params"][0]["peerId"], rig.client->ClientId());
    // The rig sets no chain, so 137 comes from the defaults. Approval answers with the same chain.
    EXPECT_EQ(request["params"][0]["chainId"], 137);
    // The URI carries the bridge address as it was configured, percent-encoded, while the socket
    // is opened on its wss form.
    EXPECT_EQ(rig.Socket().url, "wss://bridge.example");

    // Each client is a fresh session.
    ClientRig other;
    EXPECT_NE(other.client->ConnectionUri(), uri);
    EXPECT_NE(other.client->ClientId(), rig.client->ClientId());
}

// An account that is not an address, or none at all, is a refused approval: the wallet is told the session is
// over, and a fresh session waits for the next press.
TEST(VeyraWalletConnect, AnApprovalWithAForgedAccountOrNoneIsRefused) {
    struct Case {
        nlohmann::json accounts;
        const char* why;
    };
    // In the first three cases the first account is good, so one bad entry is enough to refuse the
    // whole list. The second case adds two digits to a good address, which shows that the length
    // is checked and not just the start.
    for (const Case& c : {
             Case{{WALLET, std::string("0xATTACKER\nwallet: connected ") + WALLET}, WalletAccount::NOT_AN_ADDRESS},
             Case{{WALLET, WALLET + "00"}, WalletAccount::NOT_AN_ADDRESS},
             Case{{WALLET, "<script>"}, WalletAccount::NOT_AN_ADDRESS},
             Case{nlohmann::json::array(), WalletAccount::NO_ACCOUNT},
         }) {
        SCOPED_TRACE(c.accounts.dump());
        ClientRig rig;
        const std::string firstUri = rig.client->ConnectionUri();
        rig.Deliver(rig.Frame(rig.client->ClientId(), rig.Approval(c.accounts)));
        EXPECT_EQ(rig.events, std::vector<std::string>{std::string("rejected ") + c.why});
        EXPECT_FALSE(rig.client->Connected());
        EXPECT_FALSE(rig.session);
        // The client starts over without being asked, so from here Key() and HandshakeTopic()
        // belong to the new session.
        EXPECT_NE(rig.client->ConnectionUri(), firstUri);
        bool toldTheWallet = false;
        // All frames are searched, because the new session's own sub and pub may follow the
        // message to the wallet.
        for (const std::string& sent : rig.Socket().sent) {
            toldTheWallet = toldTheWallet || nlohmann::json::parse(sent)["topic"] == "wallet-peer";
        }
        EXPECT_TRUE(toldTheWallet);
        // The refused account holds a line break and text shaped like a log line. Logging it as
        // received would let a wallet write lines of its own into the log.
        EXPECT_FALSE(rig.capture.Contains("ATTACKER"));
    }
}

// Ready means sent: a subscribe or publish that fails is tried again 1, 2, 4... s later, on the socket when it is
// open and on a new one when the bridge was lost.
TEST(VeyraWalletConnect, TheSessionRequestCountsAsSentOnlyOnceSentAndAFailureIsTriedAgainWithBackOff) {
    // Each attempt uses up one refusal: the subscribe fails and the publish after it is not tried.
    // Three refusals therefore cover the attempt made on opening and the two that follow, and sent
    // stays empty until the fourth.
    ClientRig rig(3);
    EXPECT_FALSE(rig.client->RequestSent());
    EXPECT_TRUE(rig.Socket().sent.empty());
    EXPECT_TRUE(rig.capture.Contains("trying again in 1 s"));
    struct Step {
        int64_t atMs;
        bool sent;
        const char* line;
    };
    const int64_t start = rig.nowMs;
    // The waits add up from the first failure: 1000 ms, then 1000 + 2000 = 3000, then 3000 + 4000
    // = 7000. The step one millisecond before each of these pins the boundary, since an early
    // attempt would use up a refusal and shift the later steps.
    for (const Step& step :
         {Step{999, false, nullptr}, Step{1000, false, "trying again in 2 s"}, Step{2999, false, nullptr},
          Step{3000, false, "trying again in 4 s"}, Step{6999, false, nullptr}, Step{7000, true, nullptr}}) {
        SCOPED_TRACE(step.atMs);
        // Cleared so that a line found below was written in this step and not in an earlier one.
        rig.capture.Clear();
        rig.nowMs = start + step.atMs;
        rig.engine.Frame(0.016);
        EXPECT_EQ(rig.client->RequestSent(), step.sent);
        if (step.line) EXPECT_TRUE(rig.capture.Contains(step.line));
    }
    ASSERT_EQ(rig.Socket().sent.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(rig.Socket().sent[0])["type"], "sub");
    EXPECT_EQ(rig.LastPublished()["method"], "wc_sessionRequest");

    // A bridge that cannot be reached is tried again on a new socket.
    ClientRig unreachable(0, 600, false);
    EXPECT_FALSE(unreachable.client->RequestSent());
    EXPECT_TRUE(unreachable.capture.Contains("The bridge could not be reached; trying again in 1 s"));
    // Only the clock is moved here. The frame that follows sees that the wait is over and begins
    // the new connection.
    unreachable.nowMs += 1000;
    unreachable.engine.Frame(0.016);
    unreachable.engine.Frame(0.016); // the new socket component starts
    ASSERT_EQ(unreachable.sockets.size(), 2u);
    unreachable.Socket().Open();
    unreachable.engine.Frame(0.016);
    EXPECT_TRUE(unreachable.client->RequestSent());
    EXPECT_EQ(unreachable.LastPublished()["method"], "wc_sessionRequest");
}

// The bridge drops an undelivered request after its time to live; a request that old less a margin (a quarter of
// the ttl, at most 60 s) is no longer live, and neither is one on a lost bridge.
TEST(VeyraWalletConnect, ARequestIsLiveUntilTheBridgesTtlLessAMargin) {
    struct Case {
        int64_t ttlSeconds;
        int64_t liveUntilMs;
    };
    // For 600 s a quarter would be 150 s, so the margin is cut to 60 s and 540 s remain. For 2 s
    // the margin is 0.5 s and 1.5 s remain; for 60 s it is 15 s and 45 s remain.
    for (const Case& c : {Case{600, 540000}, Case{2, 1500}, Case{60, 45000}}) {
        SCOPED_TRACE(c.ttlSeconds);
        ClientRig rig(0, c.ttlSeconds);
        ASSERT_TRUE(rig.client->RequestSent());
        const int64_t sent = rig.nowMs;
        rig.nowMs = sent + c.liveUntilMs - 1;
        EXPECT_TRUE(rig.client->RequestIsLive());
        // The limit itself already counts as too old: the request is live only while its age is
        // below it.
        rig.nowMs = sent + c.liveUntilMs;
        EXPECT_FALSE(rig.client->RequestIsLive());
        // The clock goes back to the moment of sending, so age cannot be the reason for the false
        // below; only the lost bridge can.
        rig.nowMs = sent;
        rig.Socket().Drop();
        rig.engine.Frame(0.016);
        EXPECT_FALSE(rig.client->RequestIsLive());
    }
}

// Each bad frame must be dropped with a line that tells its reason and without a session event.
// The good frame is built first and delivered last, which shows that the dropped ones left the
// session able to accept its approval.
TEST(VeyraWalletConnect, FramesThatAreNotTheSessionsOwnAreDroppedWithALogLine) {
    ClientRig rig;
    const std::string good = rig.Frame(rig.client->ClientId(), rig.Approval({WALLET}));
    nlohmann::json changedTag = nlohmann::json::parse(good);
    nlohmann::json payload = nlohmann::json::parse(changedTag["payload"].get<std::string>());
    std::string tag = payload["hmac"];
    // The replacement always differs from the character it replaces. The tag stays hexadecimal and
    // keeps its length, so the comparison of tags is what must refuse it.
    tag[0] = tag[0] == 'A' ? 'B' : 'A';
    payload["hmac"] = tag;
    changedTag["payload"] = payload.dump();
    nlohmann::json notHex = nlohmann::json::parse(good);
    // The letter z is not a hex digit, so this tag fails while it is decoded and gets a line of
    // its own.
    payload["hmac"] = std::string(64, 'z');
    notHex["payload"] = payload.dump();
    nlohmann::json notPayload = nlohmann::json::parse(good);
    notPayload["payload"] = "[1,2]";

    struct Case {
        std::string frame;
        const char* line;
    };
    // The last two frames are encrypted correctly. One is addressed to a topic that is not the
    // client's, and the other answers id 5, which no request is waiting for.
    for (const Case& c : {
             Case{changedTag.dump(), "Dropped a bridge message: HMAC Provided does not match expected"},
             Case{notHex.dump(), "Dropped a bridge message: the payload is not hexadecimal"},
             Case{notPayload.dump(), "Dropped a bridge message: the payload is not a JSON object"},
             Case{rig.Frame("someone-else", rig.Approval({WALLET})), "topic of an earlier session"},
             Case{rig.Frame(rig.client->ClientId(), {{"id", 5}, {"jsonrpc", "2.0"}, {"result", true}}),
                  "Dropped an unexpected message: response:5"},
         }) {
        rig.capture.Clear();
        rig.Deliver(c.frame);
        EXPECT_TRUE(rig.capture.Contains(c.line)) << c.line;
    }
    EXPECT_TRUE(rig.events.empty());
    rig.Deliver(good); // the session still works
    EXPECT_EQ(rig.events, std::vector<std::string>{"connected"});
}

TEST(VeyraWalletConnect, ARequestGoesToThePeerAndGetsItsAnswerItsRefusalOrATimeOut) {
    ClientRig rig;
    std::vector<WalletAnswer> answers;
    const auto keep = [&answers](WalletAnswer a) { answers.push_back(a); };
    rig.client->SendRequest(WalletRequest::PersonalSign("hello", WALLET), keep);
    // Without a session there is no peer to send to. The caller still hears of it through the
    // callback, by the end of this frame at the latest.
    rig.engine.Frame(0.016);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].error, "no wallet session is connected");

    rig.Deliver(rig.Frame(rig.client->ClientId(), rig.Approval({WALLET})));
    struct Case {
        nlohmann::json reply; // "result" or "error" member of the wallet's answer
        bool ok;
        std::string error;
    };
    for (const Case& c :
         {Case{{{"result", "0xsig"}}, true, ""},
          Case{{{"error", {{"code", -32000}, {"message", "User rejected"}}}}, false, "User rejected"}}) {
        answers.clear();
        rig.client->SendRequest(WalletRequest::PersonalSign("hello", WALLET), keep);
        EXPECT_EQ(nlohmann::json::parse(rig.Socket().sent.back())["topic"], "wallet-peer");
        const nlohmann::json request = rig.LastPublished();
        EXPECT_EQ(request["method"], "personal_sign");
        // The message is passed as the hex of its bytes, so "hello" becomes 68 65 6c 6c 6f after
        // 0x, and the signing address follows it.
        EXPECT_EQ(request["params"], nlohmann::json({"0x68656c6c6f", WALLET}));
        // The id of the request just sent is what leads this reply to the waiting callback, so it
        // has to be filled in for each case.
        nlohmann::json reply = c.reply;
        reply["id"] = request["id"];
        reply["jsonrpc"] = "2.0";
        rig.Deliver(rig.Frame(rig.client->ClientId(), reply));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].ok, c.ok);
        if (c.ok) EXPECT_EQ(answers[0].result, "0xsig");
        EXPECT_EQ(answers[0].error, c.error);
    }
    // No answer: a time-out after 300 s of frames; the session ending fails what is still waiting.
    answers.clear();
    rig.client->SendRequest(WalletRequest::PersonalSign("late", WALLET), keep);
    // 299 * 4 frames of 0.25 s make 299 s, one second short of the limit; the eight frames after
    // them bring it to 301 s. The clock in nowMs stands still here, so the time-out is measured in
    // frame time.
    for (int i = 0; i < 299 * 4; ++i)
        rig.engine.Frame(0.25);
    EXPECT_TRUE(answers.empty());
    for (int i = 0; i < 8; ++i)
        rig.engine.Frame(0.25);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].error, "no answer from the wallet in 300 s");
    rig.client->SendRequest(WalletRequest::PersonalSign("ended", WALLET), keep);
    rig.client->Disconnect();
    rig.engine.Frame(0.016);
    // The list was not cleared after the time-out, so a count of two also shows that the timed-out
    // request was not answered a second time.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].error, "the session ended");
}

TEST(VeyraWalletConnect, DisconnectTellsTheWalletAndAWalletsEndIsADisconnect) {
    {
        ClientRig rig;
        rig.Deliver(rig.Frame(rig.client->ClientId(), rig.Approval({WALLET})));
        const size_t before = rig.Socket().sent.size();
        rig.client->Disconnect();
        // The notice to the wallet leaves inside Disconnect, before another frame runs, and it is
        // the only frame sent.
        ASSERT_EQ(rig.Socket().sent.size(), before + 1);
        EXPECT_EQ(nlohmann::json::parse(rig.Socket().sent.back())["topic"], "wallet-peer");
        // Decrypting the notice needs the key of the session that is ending, so the URI must still
        // carry that key at this point.
        const nlohmann::json update = rig.LastPublished();
        EXPECT_EQ(update["method"], "wc_sessionUpdate");
        EXPECT_EQ(update["params"][0]["approved"], false);
        rig.engine.Frame(0.016);
        EXPECT_EQ(rig.events, (std::vector<std::string>{"connected", "disconnected"}));
    }
    {
        ClientRig rig;
        rig.Deliver(rig.Frame(rig.client->ClientId(), rig.Approval({WALLET})));
        // The wallet ends a session with the same method the client uses for it. With approved
        // false, the chain and the accounts may be null and the update must still be accepted.
        rig.Deliver(rig.Frame(rig.client->ClientId(),
                              {{"id", 77},
                               {"jsonrpc", "2.0"},
                               {"method", "wc_sessionUpdate"},
                               {"params", {{{"approved", false}, {"chainId", nullptr}, {"accounts", nullptr}}}}}));
        EXPECT_EQ(rig.events, (std::vector<std::string>{"connected", "disconnected"}));
        EXPECT_FALSE(rig.client->Connected());
    }
}

TEST(VeyraWalletConnect, ARejectionStartsAFreshSessionAndNeverLogsTheKeyOrTheUri) {
    ClientRig rig;
    // The URI, key and request are saved before the refusal, because afterwards the rig's helpers
    // read from the new session.
    const std::string firstUri = rig.client->ConnectionUri();
    const std::string firstKey = Hex::ToHex(rig.Key());
    const nlohmann::json request = rig.LastPublished();
    rig.Deliver(rig.Frame(
        rig.client->ClientId(),
        {{"id", request["id"]}, {"jsonrpc", "2.0"}, {"error", {{"code", -32000}, {"message", "User rejected"}}}}));
    EXPECT_EQ(rig.events, std::vector<std::string>{"rejected User rejected"});
    EXPECT_NE(rig.client->ConnectionUri(), firstUri);
    EXPECT_EQ(rig.LastPublished()["method"], "wc_sessionRequest"); // asked again, with the new key
    // The rig turns verbose logging on, so the detailed lines are searched too. Both the old and
    // the new key are looked for, as well as the "wc:" that begins a URI.
    for (const auto& line : rig.capture.Lines()) {
        EXPECT_EQ(line.text.find(firstKey), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(Hex::ToHex(rig.Key())), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("wc:"), std::string::npos) << line.text;
    }
}

TEST(VeyraWalletConnect, AHandlerMayDestroyTheClientWhenItHearsOfTheDisconnect) {
    ClientRig rig;
    // The client is destroyed while it is still raising its own event, so it must not touch its
    // members after the handlers return.
    rig.client->SessionDisconnected.Add(
        [&rig](WalletConnectClient* sender) { rig.engine.GetScene().DestroyImmediate(sender); });
    rig.Deliver(rig.Frame(rig.client->ClientId(), rig.Approval({WALLET})));
    rig.client->Disconnect();
    // After this frame rig.client points to a destroyed object, so the test goes on with only the
    // engine and the recorded events. The second frame gives work that was still queued for the
    // client a chance to run without it.
    rig.engine.Frame(0.016);
    rig.engine.Frame(0.016);
    EXPECT_EQ(rig.events, (std::vector<std::string>{"connected", "disconnected"}));
}

// Each client logs through its own engine's SDK, whichever engine ran last.
TEST(VeyraWalletConnect, TwoEnginesLogEachClientsLinesToItsOwnEngine) {
    ClientRig first;
    ClientRig second;
    // The second engine ran the last frame, so the facade's SDK is its; the first client, asked between frames,
    // must still write to its own engine.
    first.client->OpenDeepLink(); // the rig has no URL opener
    EXPECT_TRUE(first.capture.Contains("No URL opener for the deep link"));
    EXPECT_FALSE(second.capture.Contains("No URL opener for the deep link"));
}
