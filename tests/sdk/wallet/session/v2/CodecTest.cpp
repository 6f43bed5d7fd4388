/*
 * Checks the text formats of the session layer: sealed envelopes, the pairing URI and the relay's
 * JSON-RPC frames. A value is built with the writer, compared with its expected layout, and read
 * back through the matching reader. Readers hand back an optional and put a reason in an error
 * string, so the refusal tests feed them damaged input and look at both. Reasons for a bad URI or
 * frame must also leave out the key or the topic.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "sdk/wallet/session/v2/Base64.h"
#include "sdk/wallet/session/v2/Envelope.h"
#include "sdk/wallet/session/v2/PairingUri.h"
#include "sdk/wallet/session/v2/RelayRpc.h"
#include "sdk/wallet/session/v2/Sha256.h"
#include "sdk/wallet/session/v2/X25519.h"

using namespace VeyraSDK::Scripts::Wallet::Session::V2;

TEST(V2Envelope, Type0AndType1RoundTripWithTheirLayouts) {
    const Bytes key(32, 7);
    const std::string text = R"({"id":1,"jsonrpc":"2.0","result":true})";
    const std::string sealed = Envelope::SealType0(key, text);
    const Bytes raw = *Base64Decode(sealed);
    // One type byte, a 12-byte nonce, ciphertext as long as the text and a 16-byte tag: the 38
    // characters here give 67 bytes.
    EXPECT_EQ(raw.size(), 1 + 12 + text.size() + 16);
    EXPECT_EQ(raw[0], 0);
    std::string error;
    EXPECT_EQ(*Envelope::Open(sealed, key, {}, &error), text);
    EXPECT_NE(Envelope::SealType0(key, text), sealed); // a fresh nonce each time

    const X25519KeyPair receiver = *X25519KeyPair::Generate();
    const std::string sealed1 = Envelope::SealType1(receiver.publicKey, text);
    const Bytes raw1 = *Base64Decode(sealed1);
    // Type 1 is 32 bytes longer, 99 here, because it carries the sender's public key; the receiver
    // combines that with its own private key, so Open gets no symmetric key.
    EXPECT_EQ(raw1.size(), 1 + 32 + 12 + text.size() + 16);
    EXPECT_EQ(raw1[0], 1);
    EXPECT_EQ(*Envelope::Open(sealed1, {}, receiver.privateKey, &error), text);
}

TEST(V2Envelope, RefusesWhatItCannotOpenWithAReason) {
    const Bytes key(32, 7);
    const X25519KeyPair receiver = *X25519KeyPair::Generate();
    const std::string good = Envelope::SealType0(key, "{}");
    Bytes flipped = *Base64Decode(good);
    // The last byte belongs to the tag, so the envelope still has a valid shape and fails only at
    // authentication.
    flipped.back() ^= 1;
    Bytes type2 = *Base64Decode(good);
    type2[0] = 2;
    std::string url = good;
    for (char& c : url)
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    struct Case {
        std::string message;
        Bytes symKey, receiverPrivate;
        std::string why;
    };
    // Each case holds a message, a symmetric key, a receiver's private key and a piece of the
    // expected reason. Leaving a key empty means that kind of envelope is not expected. Twenty
    // bytes are too short because type, nonce and tag alone take 1 + 12 + 16 = 29.
    for (const Case& c : {
             Case{"not base64!", key, {}, "padded base64"},
             Case{good.substr(0, good.size() - 1), key, {}, "padded base64"},
             Case{"", key, {}, "empty"},
             Case{Base64Encode(Bytes(20, 0)), key, {}, "too short"},
             Case{Base64Encode(flipped), key, {}, "tag"},
             Case{good, Bytes(32, 8), {}, "tag"},
             Case{Base64Encode(type2), key, {}, "type 2"},
             Case{good, {}, receiver.privateKey, "type 0 envelope is not expected"},
             Case{Envelope::SealType1(receiver.publicKey, "{}"), key, {}, "type 1 envelope is not expected"},
             Case{Envelope::SealType1(receiver.publicKey, "{}"), {}, X25519KeyPair::Generate()->privateKey, "tag"},
         }) {
        std::string error;
        EXPECT_FALSE(Envelope::Open(c.message, c.symKey, c.receiverPrivate, &error)) << c.why;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
    // The nonce is random, so some runs give text with no '+' or '/'; the two spellings are then
    // equal and there is nothing to refuse.
    if (url != good) {
        std::string error;
        EXPECT_FALSE(Envelope::Open(url, key, {}, &error));
    }
}

TEST(V2PairingUri, BuildsTheSortedFormAndReadsItBack) {
    PairingUri uri;
    uri.symKey = Bytes(32, 0xab);
    uri.topic = TopicOf(uri.symKey);
    uri.expiryTimestamp = 1798215170;
    const std::string text = uri.ToString();
    EXPECT_EQ(text, "wc:" + uri.topic + "@2?expiryTimestamp=1798215170&relay-protocol=irn&symKey=" + ToHex(uri.symKey));
    std::string error;
    const PairingUri back = *PairingUri::Parse(text, &error);
    EXPECT_EQ(back.topic, uri.topic);
    EXPECT_EQ(back.symKey, uri.symKey);
    EXPECT_EQ(back.expiryTimestamp, uri.expiryTimestamp);
    EXPECT_EQ(back.relayProtocol, "irn");

    const std::string topic = uri.topic;
    const std::string key = ToHex(uri.symKey);
    // Covers another version, another scheme, a 63-character topic, a missing key, a key one byte
    // short, no relay protocol, an expiry that is not a number, and no query at all.
    for (const std::string& bad : {
             "wc:" + topic + "@1?bridge=x&key=" + key,
             "http:" + topic + "@2?relay-protocol=irn&symKey=" + key,
             "wc:" + topic.substr(1) + "@2?relay-protocol=irn&symKey=" + key,
             "wc:" + topic + "@2?relay-protocol=irn",
             "wc:" + topic + "@2?relay-protocol=irn&symKey=" + key.substr(2),
             "wc:" + topic + "@2?symKey=" + key,
             "wc:" + topic + "@2?expiryTimestamp=soon&relay-protocol=irn&symKey=" + key,
             "wc:" + topic + "@2",
         }) {
        EXPECT_FALSE(PairingUri::Parse(bad, &error)) << bad;
        // A reason that quoted the URI would carry the key to wherever it is printed.
        EXPECT_EQ(error.find(key), std::string::npos);
    }
}

TEST(V2RelayRpc, WritesTheRequestsAndReadsEveryKindOfFrame) {
    EXPECT_EQ(nlohmann::json::parse(RelayRpc::Publish(5, "t", "m", 300, 1100, true)),
              nlohmann::json::parse(R"({"id":5,"jsonrpc":"2.0","method":"irn_publish",
                  "params":{"topic":"t","message":"m","ttl":300,"tag":1100,"prompt":true}})"));
    EXPECT_EQ(nlohmann::json::parse(RelayRpc::BatchSubscribe(6, {"a", "b"}))["params"]["topics"],
              nlohmann::json::parse(R"(["a","b"])"));
    // This one is compared as text: an id that came as a string must go back as a string, digit
    // for digit.
    EXPECT_EQ(RelayRpc::Acknowledge("1798214870670783744"),
              R"({"id":"1798214870670783744","jsonrpc":"2.0","result":true})");

    const std::string topic(64, 'c');
    std::string error;
    // The id is above the largest signed 64-bit number, 9223372036854775807, so it is kept as text
    // and numberId stays empty.
    auto delivery = RelayRpc::Read(R"({"id":"17982148706880019999","jsonrpc":"2.0","method":"irn_subscription",
        "params":{"id":"sub","data":{"topic":")" +
                                       topic + R"(","message":"AAAA","publishedAt":1798214870673,"tag":1100}}})",
                                   &error);
    ASSERT_TRUE(delivery) << error;
    EXPECT_EQ(delivery->kind, RelayRpc::Frame::Kind::Delivery);
    EXPECT_EQ(delivery->id, "17982148706880019999");
    EXPECT_FALSE(delivery->numberId);
    EXPECT_EQ(delivery->delivery.topic, topic);
    EXPECT_EQ(delivery->delivery.message, "AAAA");
    EXPECT_EQ(delivery->delivery.publishedAtMs, 1798214870673);
    EXPECT_EQ(delivery->delivery.tag, 1100);

    auto result = RelayRpc::Read(R"({"id":9,"jsonrpc":"2.0","result":"subid"})", &error);
    EXPECT_EQ(result->kind, RelayRpc::Frame::Kind::Result);
    EXPECT_EQ(*result->numberId, 9);
    auto failed = RelayRpc::Read(R"({"id":9,"jsonrpc":"2.0","error":{"code":-32601,"message":"nope"}})", &error);
    EXPECT_EQ(failed->kind, RelayRpc::Frame::Kind::Error);
    EXPECT_EQ(failed->errorCode, -32601);
    auto request = RelayRpc::Read(R"({"id":3,"jsonrpc":"2.0","method":"irn_other","params":{}})", &error);
    EXPECT_EQ(request->kind, RelayRpc::Frame::Kind::Request);

    // The middle of a delivery frame: cases put the id before it and the data with the closing
    // braces after it.
    const std::string data = R"(,"jsonrpc":"2.0","method":"irn_subscription","params":{"id":"s","data":)";
    // Upper-case hex is refused as a topic, and an otherwise good result fails once its string
    // alone has MAX_FRAME_BYTES characters.
    for (const std::string& bad : {
             std::string("not json"),
             std::string("[1,2]"),
             std::string(R"({"id":1,"jsonrpc":"1.0","result":true})"),
             std::string(R"({"jsonrpc":"2.0","result":true})"),
             std::string(R"({"id":1.5,"jsonrpc":"2.0","result":true})"),
             std::string(R"({"id":1,"jsonrpc":"2.0"})"),
             std::string(R"({"id":1,"jsonrpc":"2.0","method":7})"),
             R"({"id":1)" + data + R"(null}})",
             R"({"id":1)" + data + R"({"topic":"XYZ","message":"m"}}})",
             R"({"id":1)" + data + R"({"topic":")" + std::string(64, 'C') + R"(","message":"m"}}})",
             R"({"id":1)" + data + R"({"topic":")" + topic + R"(","message":5}}})",
             R"({"id":1,"jsonrpc":"2.0","result":")" + std::string(RelayRpc::MAX_FRAME_BYTES, 'x') + R"("})",
         }) {
        // Cleared so that the reason of the case before cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(RelayRpc::Read(bad, &error)) << bad.substr(0, 80);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find(topic), std::string::npos);
    }
}
