/*
 * Runs the wallet session client inside a real engine while the test plays the wallet on a fake
 * relay socket. The rig reads the pairing key from the client's URI, opens the proposal the client
 * published, answers with its own public key, and derives the session key that both sides then
 * use. Messages go in sealed through the socket, are handled in engine frames, and show up as
 * recorded events, published answers, log lines and stored records. Calls build on each other:
 * start, then approve, then settle. The client's time passes only when a test changes the rig's
 * clock.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdint>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/ProtectedStorage.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/wallet/session/v2/Envelope.h"
#include "sdk/wallet/session/v2/PairingUri.h"
#include "sdk/wallet/session/v2/RelayConnection.h"
#include "sdk/wallet/session/v2/Sha256.h"
#include "sdk/wallet/session/v2/WalletSessionClient.h"
#include "sdk/wallet/session/v2/X25519.h"
#include "tests/sdk/wallet/session/FakeWebSocket.h"

using namespace VeyraSDK::Scripts;
using namespace VeyraSDK::Scripts::Wallet::Session::V2;
using wallet_test::FakeSocketState;

namespace {

constexpr const char* ADDRESS = "0x1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e";

std::string Account(int chain) { return "eip155:" + std::to_string(chain) + ":" + ADDRESS; }

// Builds the approval a wallet would send, with one account per chain in the same order: {137, 1}
// gives the chains eip155:137 and eip155:1 and the same address on both.
nlohmann::json Namespaces(std::vector<int> chains) {
    nlohmann::json caip2 = nlohmann::json::array(), accounts = nlohmann::json::array();
    for (int chain : chains) {
        caip2.push_back("eip155:" + std::to_string(chain));
        accounts.push_back(Account(chain));
    }
    return {{"eip155",
             {{"chains", caip2},
              {"accounts", accounts},
              {"methods", {"personal_sign"}},
              {"events", {"chainChanged", "accountsChanged"}}}}};
}

struct Folder {
    // The process id and the object's own address keep test runs side by side, and two rigs in one
    // test, out of each other's folder.
    std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("veyra-v2-session-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() { std::filesystem::remove_all(path); }
};

// The client against a scripted wallet on a fake relay socket: the test reads what the client publishes with
// the keys it learns (the pairing key from the URI, the session key from its own approval) and answers as the
// reference wallet does.
struct V2Rig {
    // Declared first and so destroyed last, after the storage that works inside it.
    Folder folder;
    engine::ProtectedStorage secrets{(folder.path / "protected").string()};
    engine::Engine engine{engine::EngineConfig{0x5EED, false}};
    engine::LogCapture capture{engine.GetLog()};
    // Read by the client through the platform; engine frames do not move it.
    int64_t nowMs = 1798214870000;
    std::vector<std::shared_ptr<FakeSocketState>> sockets;
    // Owned by its scene object. Null until Start, and not to be used once that object is
    // destroyed.
    WalletSessionClient* client = nullptr;
    std::vector<std::string> events;
    std::optional<WalletConnectSession> session;
    Bytes pairingKey;
    std::string pairingTopic;
    // The wallet's key pair, empty until Approve. Settle reads its public key, so it cannot come
    // first.
    std::optional<X25519KeyPair> responder;
    Bytes sessionKey;
    std::string sessionTopic;
    // Raised before each use, so that ids keep growing; the client refuses an update with an older
    // id. It starts at the clock's time in microseconds.
    int64_t walletIds = 1798214870000000;
    // Copied into the settings by Start, so a test has to change it before that.
    int64_t relayTtlSeconds = 300;

    V2Rig() {
        VeyraSdk::Of(engine).Logger().SetTarget(&engine.GetLog());
        VeyraSdk::Of(engine).Logger().EnableVerboseLogging();
    }
    // The body of the destructor runs before the members go, so the SDK lets go of the log while
    // it still exists.
    ~V2Rig() { VeyraSdk::Of(engine).Logger().SetTarget(nullptr); }

    // Brings the client up to a published proposal: handlers, Initialize, a frame, the socket
    // opening, another frame. The URI is read last, and from then on the rig can open what is on
    // the pairing topic.
    void Start() {
        WalletSessionSettings settings;
        settings.relayAddress = "ws://127.0.0.1:39057";
        settings.projectId = "local";
        settings.appData.Name = "Veyra Arena";
        settings.relayTtlSeconds = relayTtlSeconds;
        WalletSessionPlatform platform;
        platform.secrets = &secrets;
        platform.sockets = wallet_test::FakeFactory(&sockets, engine.GetMainThreadQueue());
        platform.nowMs = [this] { return nowMs; };
        client = &engine.GetScene().CreateObject("WalletSession").AddComponent<WalletSessionClient>(settings, platform);
        // The handlers go on before Initialize, since a saved session is reported during start and
        // could otherwise be missed.
        client->SessionConnected.Add([this](WalletConnectClient*, WalletConnectSession s) {
            events.push_back("connected " + std::to_string(s.ChainId));
            session = s;
        });
        client->SessionUpdated.Add([this](WalletConnectClient*, WalletConnectSession s) {
            events.push_back("updated " + std::to_string(s.ChainId));
            session = s;
        });
        client->SessionDisconnected.Add([this](WalletConnectClient* c) {
            events.push_back(c->EndedByWallet() ? "disconnected by the wallet" : "disconnected");
        });
        client->SessionRejected.Add([this](WalletConnectClient*, std::string m) { events.push_back("rejected " + m); });
        client->WalletPrepared.Add([this] { events.push_back("prepared"); });
        client->Initialize();
        Frame();
        Socket().Open();
        Frame();
        ReadUri();
    }
    // Has to be called again after the client makes a new pairing; until then the rig looks at the
    // old topic with the old key. A URI that does not parse leaves both as they were.
    void ReadUri() {
        std::string error;
        if (auto uri = PairingUri::Parse(client->ConnectionUri(), &error)) {
            pairingKey = uri->symKey;
            pairingTopic = uri->topic;
        }
    }
    void Frame() { engine.Frame(0.016); }
    FakeSocketState& Socket() { return *sockets.back(); }

    // What the client published (irn_publish params), opened with the key of its topic.
    struct Published {
        // The body is null when the envelope did not open with the key chosen for its topic.
        nlohmann::json params, body;
    };
    std::vector<Published> PublishedOn(const std::string& topic) {
        std::vector<Published> found;
        for (const std::string& text : Socket().sent) {
            const nlohmann::json frame = nlohmann::json::parse(text);
            if (frame.value("method", "") != "irn_publish" || frame["params"]["topic"] != topic) continue;
            std::string error;
            // A topic other than the pairing topic is opened with the session key, so these two
            // are the topics it can read.
            const Bytes& key = topic == pairingTopic ? pairingKey : sessionKey;
            auto plain = Envelope::Open(frame["params"]["message"].get<std::string>(), key, {}, &error);
            found.push_back({frame["params"], plain ? nlohmann::json::parse(*plain) : nlohmann::json()});
        }
        return found;
    }
    // Sees single subscribe requests on the newest socket, not batch ones.
    bool Subscribed(const std::string& topic) {
        for (const std::string& text : Socket().sent) {
            const nlohmann::json frame = nlohmann::json::parse(text);
            if (frame.value("method", "") == "irn_subscribe" && frame["params"]["topic"] == topic) return true;
        }
        return false;
    }
    // Takes a message already sealed, so tests can send damaged ones or a topic the client does
    // not know. The id here belongs to the relay's frame; the message inside has its own.
    void DeliverSealed(const std::string& topic, const std::string& message) {
        Socket().Deliver(nlohmann::json{{"id", ++walletIds},
                                        {"jsonrpc", "2.0"},
                                        {"method", "irn_subscription"},
                                        {"params", {{"id", "s"}, {"data", {{"topic", topic}, {"message", message}}}}}}
                             .dump());
        Frame(); // delivered and handled
        Frame(); // its event raised
    }
    void Deliver(const std::string& topic, const nlohmann::json& body) {
        DeliverSealed(topic, Envelope::SealType0(topic == pairingTopic ? pairingKey : sessionKey, body.dump()));
    }
    nlohmann::json Request(const std::string& method, nlohmann::json params) {
        return {{"id", ++walletIds}, {"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
    }
    // Answers the first proposal. The wallet joins its new private key with the proposer's public
    // key; the client does the same with the other halves once it reads responderPublicKey, and
    // both arrive at one session key and so one topic. Throws when no proposal was published.
    void Approve() {
        responder = X25519KeyPair::Generate();
        const nlohmann::json proposal = PublishedOn(pairingTopic).at(0).body;
        const Bytes proposer = *FromHex(proposal["params"]["proposer"]["publicKey"].get<std::string>(), 32);
        sessionKey = *DeriveSymKey(responder->privateKey, proposer);
        sessionTopic = TopicOf(sessionKey);
        Deliver(pairingTopic,
                {{"id", proposal["id"]},
                 {"jsonrpc", "2.0"},
                 {"result", {{"relay", {{"protocol", "irn"}}}, {"responderPublicKey", ToHex(responder->publicKey)}}}});
    }
    // expiry: Unix seconds; a week from now when 0.
    void Settle(nlohmann::json namespaces = Namespaces({137}), int64_t expiry = 0) {
        Deliver(sessionTopic,
                Request("wc_sessionSettle", {{"relay", {{"protocol", "irn"}}},
                                             {"namespaces", std::move(namespaces)},
                                             {"controller",
                                              {{"publicKey", ToHex(responder->publicKey)},
                                               {"metadata", {{"name", "W"}, {"url", "https://wallet.example"}}}}},
                                             {"expiry", expiry != 0 ? expiry : nowMs / 1000 + 7 * 86400}}));
    }
    void Connect() {
        Start();
        Approve();
        Settle();
    }
    // The answer the client published to a wallet request.
    nlohmann::json AnswerTo(const nlohmann::json& request) {
        for (const Published& p : PublishedOn(sessionTopic)) {
            // Requests the client sends have an id as well; having no method is what marks an
            // answer.
            if (p.body["id"] == request["id"] && !p.body.contains("method")) {
                nlohmann::json answer = p.body;
                // Tag and ttl belong to the publish around the answer, so they are copied in for
                // the tests to compare.
                answer["tag"] = p.params["tag"];
                answer["ttl"] = p.params["ttl"];
                return answer;
            }
        }
        return {};
    }
    // No line the client logged carries a key, a topic or the URI.
    void ExpectNoSecretsLogged() {
        for (const auto& line : capture.Lines()) {
            for (const std::string& secret :
                 {ToHex(pairingKey), pairingTopic, ToHex(sessionKey), sessionTopic, std::string("wc:")}) {
                // Before an approval there is no session key or topic, and an empty text is found
                // in every line.
                if (secret.empty()) continue;
                EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
            }
        }
    }
};

} // namespace

TEST(WalletSessionV2, ProposesOnThePairingTopicOfTheUriAndIsPreparedOnceTheRelayIsOpen) {
    V2Rig rig;
    rig.Start();
    EXPECT_EQ(rig.events, std::vector<std::string>{"prepared"});
    EXPECT_EQ(rig.pairingTopic, TopicOf(rig.pairingKey));
    EXPECT_TRUE(rig.Subscribed(rig.pairingTopic));
    const auto published = rig.PublishedOn(rig.pairingTopic);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].params["tag"], 1100);
    EXPECT_EQ(published[0].params["ttl"], 300);
    EXPECT_EQ(published[0].params["prompt"], true);
    const nlohmann::json& proposal = published[0].body;
    EXPECT_EQ(proposal["method"], "wc_sessionPropose");
    EXPECT_TRUE(proposal["id"].is_number_integer());
    const nlohmann::json& params = proposal["params"];
    // Nothing is required, so a wallet that lacks a method or chain can still approve; the wishes
    // are in the optional part.
    EXPECT_EQ(params["requiredNamespaces"], nlohmann::json::object());
    EXPECT_EQ(params["optionalNamespaces"], nlohmann::json::parse(R"({"eip155":{"chains":["eip155:137"],
        "methods":["personal_sign","eth_sendTransaction","eth_signTypedData_v4"],
        "events":["chainChanged","accountsChanged"]}})"));
    EXPECT_EQ(params["relays"], nlohmann::json::parse(R"([{"protocol":"irn"}])"));
    EXPECT_TRUE(IsLowerHex(params["proposer"]["publicKey"].get<std::string>(), 32));
    EXPECT_EQ(params["proposer"]["metadata"]["name"], "Veyra Arena");
    EXPECT_EQ(params["expiryTimestamp"], rig.nowMs / 1000 + 300);
    EXPECT_EQ(params["pairingTopic"], rig.pairingTopic);
    EXPECT_EQ(params["id"], proposal["id"]);
    rig.ExpectNoSecretsLogged();
}

TEST(WalletSessionV2, APairingNobodyTookBeforeItsExpiryIsMadeAnew) {
    V2Rig rig;
    rig.Start();
    const std::string first = rig.client->ConnectionUri();
    // A press in the pairing's last 30 s is not opened on it (the orchestrator makes a fresh client).
    rig.nowMs += 269 * 1000;
    EXPECT_TRUE(rig.client->RequestIsLive());
    rig.nowMs += 1000;
    EXPECT_FALSE(rig.client->RequestIsLive());
    // At 299 s the URI is still the first one: a request that is no longer live does not by itself
    // bring a new pairing.
    rig.nowMs += 29 * 1000;
    rig.Frame();
    EXPECT_EQ(rig.client->ConnectionUri(), first);
    // A relay that keeps messages 2 s: a proposal 1.5 s old may be gone by the time the wallet pairs.
    V2Rig capped;
    capped.relayTtlSeconds = 2;
    capped.Start();
    capped.nowMs += 1499;
    EXPECT_TRUE(capped.client->RequestIsLive());
    capped.nowMs += 1;
    EXPECT_FALSE(capped.client->RequestIsLive());
    // The full 300 s have passed; the next frame makes the new pairing and proposes on it.
    rig.nowMs += 1000;
    rig.Frame();
    EXPECT_NE(rig.client->ConnectionUri(), first);
    rig.ReadUri();
    ASSERT_EQ(rig.PublishedOn(rig.pairingTopic).size(), 1u);
    EXPECT_EQ(rig.PublishedOn(rig.pairingTopic)[0].body["params"]["expiryTimestamp"], rig.nowMs / 1000 + 300);
    // The fresh pairing connects as the first would have.
    rig.Approve();
    rig.Settle();
    EXPECT_EQ(rig.events.back(), "connected 137");
}

TEST(WalletSessionV2, AnApprovalAndSettleConnectAndTheSessionIsSavedOnlyInTheProtectedStore) {
    V2Rig rig;
    rig.Start();
    rig.Approve();
    // The client worked this topic out by itself, so the match shows that both sides hold the same
    // session key.
    EXPECT_TRUE(rig.Subscribed(rig.sessionTopic));
    EXPECT_EQ(rig.events.size(), 1u); // not connected before the settle
    // Two chains with the same address give one account, without its chain prefix.
    rig.Settle(Namespaces({137, 1}));
    ASSERT_EQ(rig.events.back(), "connected 137");
    EXPECT_EQ(rig.session->Accounts, std::vector<std::string>{ADDRESS});
    EXPECT_EQ(rig.session->WalletMetadataUrl, "https://wallet.example");
    const auto answers = rig.PublishedOn(rig.sessionTopic);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].body["result"], true);
    EXPECT_EQ(answers[0].params["tag"], 1103);
    EXPECT_EQ(answers[0].params["ttl"], 300);
    const nlohmann::json saved = nlohmann::json::parse(*rig.secrets.Get(SessionRecord::STORAGE_KEY));
    EXPECT_EQ(saved["topic"], rig.sessionTopic);
    EXPECT_EQ(saved["symKey"], ToHex(rig.sessionKey));
    rig.ExpectNoSecretsLogged();
}

TEST(WalletSessionV2, ARefusalRejectsAndTheNextDeepLinkCarriesAFreshPairing) {
    V2Rig rig;
    rig.Start();
    const std::string first = rig.client->ConnectionUri();
    const nlohmann::json proposal = rig.PublishedOn(rig.pairingTopic).at(0).body;
    // The refusal carries the proposal's id, which ties it to this pairing.
    rig.Deliver(
        rig.pairingTopic,
        {{"id", proposal["id"]}, {"jsonrpc", "2.0"}, {"error", {{"code", 5000}, {"message", "User rejected."}}}});
    EXPECT_EQ(rig.events.back(), "rejected User rejected.");
    // The refused pairing is replaced without waiting for its expiry: the URI is new and a
    // proposal is already on its topic.
    EXPECT_NE(rig.client->ConnectionUri(), first);
    rig.ReadUri();
    EXPECT_EQ(rig.PublishedOn(rig.pairingTopic).size(), 1u);
}

TEST(WalletSessionV2, ServesUpdatesEventsPingAndExtendAsTheReferencePeersExpect) {
    V2Rig rig;
    rig.Connect();
    struct Case {
        std::string method;
        nlohmann::json params;
        std::string event;     // raised, or "" for none
        nlohmann::json answer; // "result" or "error" of the answer, null when none is sent
        int tag;
    };
    const nlohmann::json chainTo1 = {{"event", {{"name", "chainChanged"}, {"data", 1}}}, {"chainId", "eip155:1"}};
    // The cases run on one session and depend on their order. The first adds chain 1, so the event
    // after it can switch there; 0x89 = 8 * 16 + 9 = 137 switches back. Chain 10 was not approved
    // and the event named other is not acted on, so both change nothing. The short address 0x12
    // gets an error and raises no event, and the last update leaves chain 1 alone, which forces
    // the move from 137.
    for (const Case& c : std::vector<Case>{
             {"wc_sessionUpdate", {{"namespaces", Namespaces({137, 1})}}, "updated 137", true, 1105},
             {"wc_sessionEvent", chainTo1, "updated 1", nullptr, 0},
             {"wc_sessionEvent",
              {{"event", {{"name", "chainChanged"}, {"data", "0x89"}}}, {"chainId", "eip155:137"}},
              "updated 137",
              nullptr,
              0},
             {"wc_sessionEvent",
              {{"event", {{"name", "chainChanged"}, {"data", 10}}}, {"chainId", "eip155:10"}},
              "",
              nullptr,
              0},
             {"wc_sessionEvent",
              {{"event", {{"name", "other"}, {"data", 1}}}, {"chainId", "eip155:1"}},
              "",
              nullptr,
              0},
             {"wc_sessionUpdate",
              {{"namespaces", {{"eip155", {{"accounts", {"eip155:1:0x12"}}}}}}},
              "",
              {{"code", 1003}, {"message", "Invalid update request."}},
              1105},
             {"wc_sessionUpdate", {{"namespaces", Namespaces({1})}}, "updated 1", true, 1105},
             {"wc_sessionPing", nlohmann::json::object(), "", true, 1115},
             {"wc_sessionExtend", nlohmann::json::object(), "", true, 1107},
             {"wc_sessionFancy", nlohmann::json::object(), "", {{"code", -32601}, {"message", "Method not found"}}, 0},
         }) {
        const size_t before = rig.events.size();
        const nlohmann::json request = rig.Request(c.method, c.params);
        rig.Deliver(rig.sessionTopic, request);
        if (c.event.empty()) {
            EXPECT_EQ(rig.events.size(), before) << c.method << " " << c.params.dump();
        } else {
            ASSERT_EQ(rig.events.size(), before + 1) << c.method << " " << c.params.dump();
            EXPECT_EQ(rig.events.back(), c.event);
        }
        const nlohmann::json answer = rig.AnswerTo(request);
        if (c.answer.is_null()) {
            EXPECT_TRUE(answer.is_null()) << c.method;
            continue;
        }
        ASSERT_FALSE(answer.is_null()) << c.method;
        EXPECT_EQ(answer.contains("error") ? answer["error"] : answer["result"], c.answer) << c.method;
        EXPECT_EQ(answer["tag"], c.tag) << c.method;
    }
    // An update older than one already handled is refused.
    nlohmann::json old = rig.Request("wc_sessionUpdate", {{"namespaces", Namespaces({137})}});
    // Below the value walletIds starts from, so older than the updates handled above. It would
    // move the session to 137 if it were taken.
    old["id"] = 1798214870000000 - 5;
    rig.Deliver(rig.sessionTopic, old);
    EXPECT_TRUE(rig.AnswerTo(old).contains("error"));
    EXPECT_EQ(rig.session->ChainId, 1);
    rig.ExpectNoSecretsLogged();
}

TEST(WalletSessionV2, EitherSideEndsTheSession) {
    {
        V2Rig rig;
        rig.Connect();
        rig.Deliver(rig.sessionTopic,
                    rig.Request("wc_sessionDelete", {{"message", "User disconnected."}, {"code", 6000}}));
        EXPECT_EQ(rig.events.back(), "disconnected by the wallet");
        EXPECT_FALSE(rig.secrets.Has(SessionRecord::STORAGE_KEY));
        EXPECT_TRUE(rig.AnswerTo(rig.Request("x", {})).is_null());
    }
    {
        V2Rig rig;
        rig.Connect();
        // Ending from this side first publishes the delete; the event waits until the relay has
        // confirmed it.
        rig.client->Disconnect();
        rig.Frame();
        rig.Frame();
        EXPECT_EQ(rig.events.back(), "connected 137") << "the relay has not taken the delete yet";
        // The relay confirms what it took; then the session is over.
        for (const std::string& text : std::vector<std::string>(rig.Socket().sent)) {
            const nlohmann::json frame = nlohmann::json::parse(text);
            if (frame.value("method", "") != "irn_publish") continue;
            rig.Socket().Deliver(nlohmann::json{{"id", frame["id"]}, {"jsonrpc", "2.0"}, {"result", true}}.dump());
        }
        rig.Frame();
        rig.Frame();
        EXPECT_EQ(rig.events.back(), "disconnected");
        const auto deletes = rig.PublishedOn(rig.sessionTopic);
        ASSERT_EQ(deletes.back().body["method"], "wc_sessionDelete");
        EXPECT_EQ(deletes.back().params["tag"], 1112);
        // The delete is kept for a day, not 300 s, so a wallet that is away can still learn of it.
        EXPECT_EQ(deletes.back().params["ttl"], 86400);
        const auto pairing = rig.PublishedOn(rig.pairingTopic);
        EXPECT_EQ(pairing.back().body["method"], "wc_pairingDelete");
        EXPECT_EQ(pairing.back().params["tag"], 1000);
        EXPECT_FALSE(rig.secrets.Has(SessionRecord::STORAGE_KEY));
    }
    {
        // A relay that never takes the delete holds the end back five seconds at most.
        V2Rig rig;
        rig.Connect();
        // With the socket gone no confirmation can come, so the time limit alone decides.
        rig.Socket().Drop();
        rig.client->Disconnect();
        rig.nowMs += WalletSessionClient::END_FLUSH_MS - 1;
        rig.Frame();
        rig.Frame();
        EXPECT_EQ(rig.events.back(), "connected 137");
        rig.nowMs += 1;
        rig.Frame();
        rig.Frame();
        EXPECT_EQ(rig.events.back(), "disconnected");
        EXPECT_TRUE(rig.capture.Contains("did not take the session end in time"));
    }
}

TEST(WalletSessionV2, ARequestGetsTheWalletsAnswerItsRefusalOrATimeOut) {
    V2Rig rig;
    rig.Connect();
    std::vector<WalletAnswer> answers;
    // Sends a request and returns the newest publish on the session topic, which is that request;
    // its id is what the test answers with.
    const auto ask = [&] {
        rig.client->SendRequest(WalletRequest::PersonalSign("hello", ADDRESS),
                                [&answers](WalletAnswer a) { answers.push_back(a); });
        const auto published = rig.PublishedOn(rig.sessionTopic);
        return published.back();
    };
    const auto first = ask();
    EXPECT_EQ(first.params["tag"], 1108);
    EXPECT_EQ(first.params["ttl"], 300);
    EXPECT_EQ(first.params["prompt"], true);
    EXPECT_EQ(first.body["method"], "wc_sessionRequest");
    EXPECT_EQ(first.body["params"]["chainId"], "eip155:137");
    EXPECT_EQ(first.body["params"]["request"]["method"], "personal_sign");
    // The message goes as the hex of its bytes, 68 65 6c 6c 6f for hello, ahead of the address.
    EXPECT_EQ(first.body["params"]["request"]["params"], nlohmann::json({"0x68656c6c6f", ADDRESS}));
    EXPECT_EQ(first.body["params"]["request"]["expiryTimestamp"], rig.nowMs / 1000 + 300);
    rig.Deliver(rig.sessionTopic, {{"id", first.body["id"]}, {"jsonrpc", "2.0"}, {"result", "0xabab"}});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].ok);
    EXPECT_EQ(answers[0].result, "0xabab");

    const auto second = ask();
    rig.Deliver(
        rig.sessionTopic,
        {{"id", second.body["id"]}, {"jsonrpc", "2.0"}, {"error", {{"code", 5000}, {"message", "User rejected."}}}});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[1].ok);
    EXPECT_EQ(answers[1].error, "User rejected.");

    const auto third = ask();
    // At 299 s the request is still waiting; at 300 s it fails with an error of its own.
    rig.nowMs += 299 * 1000;
    rig.Frame();
    rig.Frame();
    EXPECT_EQ(answers.size(), 2u);
    rig.nowMs += 1000;
    rig.Frame();
    rig.Frame();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[2].error, "no answer from the wallet in 300 s");
    // A late answer is dropped.
    rig.Deliver(rig.sessionTopic, {{"id", third.body["id"]}, {"jsonrpc", "2.0"}, {"result", "0x"}});
    EXPECT_EQ(answers.size(), 3u);
}

TEST(WalletSessionV2, ASavedSessionIsRestoredAfterARestartUntilItExpires) {
    V2Rig rig;
    rig.Connect();
    const std::string saved = *rig.secrets.Get(SessionRecord::STORAGE_KEY);
    const std::string seed = *rig.secrets.Get(SessionRecord::SEED_KEY);
    // Destroyed without a Disconnect, as when a program stops. The two texts were copied before,
    // so they do not depend on what this leaves.
    rig.engine.GetScene().DestroyImmediate(&rig.client->GetGameObject());

    V2Rig restarted;
    // The second rig has a folder of its own, so the record and the seed are put there before
    // Start reads them.
    restarted.secrets.Set(SessionRecord::STORAGE_KEY, saved);
    restarted.secrets.Set(SessionRecord::SEED_KEY, seed);
    // No approval happens in this rig, so it is given the key and topic it needs to seal and open
    // messages.
    restarted.sessionKey = rig.sessionKey;
    restarted.sessionTopic = rig.sessionTopic;
    restarted.Start();
    // The restored session is reported first, then the client is prepared, with no new approval.
    EXPECT_EQ(restarted.events, (std::vector<std::string>{"connected 137", "prepared"}));
    EXPECT_TRUE(restarted.Subscribed(rig.sessionTopic));
    // The same client id (the seed) signs for the relay.
    EXPECT_EQ(*restarted.secrets.Get(SessionRecord::SEED_KEY), seed);
    // The session works: a ping is answered on its topic.
    const nlohmann::json ping = restarted.Request("wc_sessionPing", nlohmann::json::object());
    restarted.Deliver(rig.sessionTopic, ping);
    EXPECT_EQ(restarted.AnswerTo(ping)["result"], true);
    // It expires while running: the session ends with a line.
    restarted.nowMs += 7 * 86400 * 1000LL;
    restarted.Frame();
    restarted.Frame();
    EXPECT_EQ(restarted.events.back(), "disconnected");
    EXPECT_TRUE(restarted.capture.Contains("The wallet session expired"));
    EXPECT_FALSE(restarted.secrets.Has(SessionRecord::STORAGE_KEY));

    // Saved but expired at start: dropped with one line, and the SDK is told to let the address go.
    V2Rig late;
    // The record runs out after seven days, so a day later it is already stale when the client
    // starts.
    late.nowMs += 8 * 86400 * 1000LL;
    late.secrets.Set(SessionRecord::STORAGE_KEY, saved);
    late.Start();
    EXPECT_EQ(late.events, (std::vector<std::string>{"disconnected", "prepared"}));
    EXPECT_TRUE(late.capture.Contains("The saved wallet session expired; it is dropped"));
    EXPECT_FALSE(late.secrets.Has(SessionRecord::STORAGE_KEY));
    EXPECT_FALSE(late.client->ConnectionUri().empty());
}

TEST(WalletSessionV2, DropsWhatIsNotASessionMessageWithALineAndGoesOn) {
    V2Rig rig;
    rig.Start();
    // There is no settle yet, but the session topic is subscribed, so messages on it are read.
    rig.Approve();
    const X25519KeyPair other = *X25519KeyPair::Generate();
    std::string tampered = Envelope::SealType0(rig.sessionKey, "{}");
    // Character 20 starts the group for bytes 15 to 17. Type, nonce and the two characters of text
    // fill bytes 0 to 14, so this alters the tag, and choosing between A and B makes sure that
    // something changes.
    tampered[20] = tampered[20] == 'A' ? 'B' : 'A';
    struct Case {
        std::string topic, message, line;
    };
    // These fail at different steps: the envelope, the JSON inside it, or the topic. An id given
    // as a string is refused here, though the relay's own frames may have one.
    for (const Case& c : std::vector<Case>{
             {rig.sessionTopic, tampered, "tag does not match"},
             {rig.sessionTopic, Envelope::SealType1(other.publicKey, "{}"), "type 1 envelope is not expected"},
             {rig.sessionTopic, "AgAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "envelope type 2"},
             {rig.sessionTopic, Envelope::SealType0(rig.sessionKey, "{not json"), "not JSON-RPC 2.0"},
             {rig.sessionTopic, Envelope::SealType0(rig.sessionKey, R"({"id":"1","jsonrpc":"2.0","result":true})"),
              "not JSON-RPC 2.0"},
             {std::string(64, 'f'), Envelope::SealType0(rig.sessionKey, "{}"), "topic not subscribed"},
         }) {
        rig.DeliverSealed(c.topic, c.message);
        EXPECT_TRUE(rig.capture.Contains(c.line)) << c.line;
    }
    // A settle with an account that is not CAIP-10 with a 0x address is refused; a good one still connects.
    const nlohmann::json bad = {{"eip155", {{"chains", {"eip155:137"}}, {"accounts", {"eip155:137:1b2c3d"}}}}};
    rig.Settle(bad);
    EXPECT_EQ(rig.events, std::vector<std::string>{"prepared"});
    EXPECT_TRUE(rig.capture.Contains("not CAIP-10"));
    // A refused settle must leave the approval usable, so the same client connects on the second
    // try.
    rig.Settle();
    EXPECT_EQ(rig.events.back(), "connected 137");
    rig.ExpectNoSecretsLogged();
}

// A settle's expiry is the wallet's number: one already past is refused; one so far ahead that its milliseconds
// pass 64 bits still connects, and the session stays.
TEST(WalletSessionV2, ASettlesExpiryIsReadWithoutOverflow) {
    struct Case {
        int64_t expiry;
        const char* outcome;
    };
    // The first is long past. The second fits 64 bits as seconds, but about 9.2e17 * 1000 does not
    // fit as milliseconds, the largest value being about 9.2e18; the third is the limit itself.
    for (const Case& c :
         {Case{1, "refused"}, Case{INT64_MAX / 10, "connected 137"}, Case{INT64_MAX, "connected 137"}}) {
        SCOPED_TRACE(c.expiry);
        V2Rig rig;
        rig.Start();
        rig.Approve();
        rig.Settle(Namespaces({137}), c.expiry);
        if (std::string(c.outcome) == "refused") {
            EXPECT_EQ(rig.events, std::vector<std::string>{"prepared"});
            EXPECT_TRUE(rig.capture.Contains("the expiry is not in the future"));
            continue;
        }
        // Gives the client another frame with the clock unchanged; an expiry that had wrapped into
        // the past would end the session and add an event.
        rig.Frame();
        EXPECT_EQ(rig.events, (std::vector<std::string>{"prepared", c.outcome}));
        EXPECT_TRUE(rig.client->Connected());
    }
}

// Each client logs through its own engine's SDK, whichever engine ran last.
TEST(WalletSessionV2, TwoEnginesLogEachClientsLinesToItsOwnEngine) {
    V2Rig first;
    first.Start();
    V2Rig second;
    second.Start();
    // The second engine ran the last frame, so the facade's SDK is its; the first client, asked between frames,
    // must still write to its own engine.
    first.client->OpenDeepLink(); // the rig has no URL opener
    EXPECT_TRUE(first.capture.Contains("No URL opener for the deep link"));
    // A line sent through whichever SDK was current would turn up here.
    EXPECT_FALSE(second.capture.Contains("No URL opener for the deep link"));
}
