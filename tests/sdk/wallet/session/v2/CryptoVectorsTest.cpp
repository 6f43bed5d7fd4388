/*
 * Checks the cryptographic building blocks against published test vectors: X25519, HKDF,
 * ChaCha20-Poly1305, Ed25519 and the Base64 and Base58 codings. Matching a vector shows that other
 * implementations will read the same bytes, which a round trip alone could not show. Altered or
 * badly sized input is tried as well and must be refused. Two tests go a step further and join the
 * primitives as the session does, into a session key with its topic and into a signed relay token.
 */
#include <gtest/gtest.h>

#include <string>

#include "sdk/wallet/session/v2/Base58.h"
#include "sdk/wallet/session/v2/Base64.h"
#include "sdk/wallet/session/v2/ChaCha20Poly1305.h"
#include "sdk/wallet/session/v2/Ed25519.h"
#include "sdk/wallet/session/v2/Hkdf.h"
#include "sdk/wallet/session/v2/RelayAuthToken.h"
#include "sdk/wallet/session/v2/Sha256.h"
#include "sdk/wallet/session/v2/X25519.h"

using namespace VeyraSDK::Scripts::Wallet::Session::V2;

namespace {

// Dereferences without a check, so it is for well-formed hex literals only.
Bytes H(const std::string& hex) { return *FromHex(hex); }

const char* ALICE_PRIVATE = "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a";
const char* BOB_PRIVATE = "5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb";
const char* SHARED = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";

} // namespace

TEST(V2Crypto, X25519MatchesRfc7748AndBothSidesAgree) {
    const X25519KeyPair alice = *X25519KeyPair::FromPrivate(H(ALICE_PRIVATE));
    const X25519KeyPair bob = *X25519KeyPair::FromPrivate(H(BOB_PRIVATE));
    EXPECT_EQ(ToHex(alice.publicKey), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    EXPECT_EQ(ToHex(bob.publicKey), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    // Each side combines its own private key with the other's public key, and both must reach the
    // same 32 bytes.
    EXPECT_EQ(ToHex(*X25519SharedSecret(alice.privateKey, bob.publicKey)), SHARED);
    EXPECT_EQ(ToHex(*X25519SharedSecret(bob.privateKey, alice.publicKey)), SHARED);

    // The session key rule: HKDF over the shared secret, and its topic.
    const Bytes symKey = *DeriveSymKey(alice.privateKey, bob.publicKey);
    EXPECT_EQ(ToHex(symKey), "ea1d8a20f476d1e1ec952ca42708b8f7161ce7c81eadf97e520e2b40333decd5");
    EXPECT_EQ(TopicOf(symKey), "1ca1d70db64cab0f93de5934e27f7114e8e9fd7dd3c7145d81ce7f2dd2cd05c8");

    // Refused: wrong sizes and a small-order peer key (whose shared secret is all zero).
    EXPECT_FALSE(X25519KeyPair::FromPrivate(Bytes(31, 1)));
    EXPECT_FALSE(X25519SharedSecret(alice.privateKey, Bytes(33, 1)));
    EXPECT_FALSE(DeriveSymKey(alice.privateKey, Bytes(32, 0)));
    EXPECT_NE(X25519KeyPair::Generate()->privateKey, X25519KeyPair::Generate()->privateKey);
}

TEST(V2Crypto, HkdfMatchesRfc5869) {
    // The arguments are key material, salt, info and length. Asking for 42 bytes goes past one
    // 32-byte SHA-256 block, so the expansion has to chain a second one and cut it to 10 bytes.
    EXPECT_EQ(ToHex(HkdfSha256(Bytes(22, 0x0b), H("000102030405060708090a0b0c"), H("f0f1f2f3f4f5f6f7f8f9"), 42)),
              "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
    // An empty salt is the hash length of zeros.
    EXPECT_EQ(HkdfSha256(H(SHARED), {}, {}, 32), HkdfSha256(H(SHARED), Bytes(32, 0), {}, 32));
    EXPECT_TRUE(HkdfSha256(H(SHARED), {}, {}, 0).empty());
}

TEST(V2Crypto, ChaCha20Poly1305MatchesRfc8439AndRefusesAnyAlteration) {
    Bytes key(32);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(0x80 + i);
    const Bytes nonce = H("070000004041424344454647");
    const Bytes aad = H("50515253c0c1c2c3c4c5c6c7");
    const std::string plain =
        "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
        "future, sunscreen would be it.";
    Bytes sealed;
    ASSERT_TRUE(ChaCha20Poly1305::Seal(key.data(), nonce.data(), reinterpret_cast<const uint8_t*>(plain.data()),
                                       plain.size(), aad.data(), aad.size(), &sealed));
    // The last 16 bytes are the tag; the ciphertext before it is as long as the plain text.
    EXPECT_EQ(
        ToHex(sealed),
        "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fafb69da92728b1a71de0a9e"
        "060b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc3ff4def08e4b7a9de576"
        "d26586cec64b6116"
        "1ae10b594f09e26a7e902ecbd0600691");
    Bytes opened;
    ASSERT_TRUE(ChaCha20Poly1305::Open(key.data(), nonce.data(), sealed.data(), sealed.size(), aad.data(), aad.size(),
                                       &opened));
    EXPECT_EQ(std::string(opened.begin(), opened.end()), plain);

    // Of the 130 sealed bytes, indexes 0 and 65 lie in the ciphertext and 129 in the tag, so a
    // change to either part is tried.
    for (size_t flip : {size_t{0}, sealed.size() / 2, sealed.size() - 1}) {
        Bytes altered = sealed;
        altered[flip] ^= 1;
        Bytes out;
        EXPECT_FALSE(ChaCha20Poly1305::Open(key.data(), nonce.data(), altered.data(), altered.size(), aad.data(),
                                            aad.size(), &out))
            << flip;
        // Nothing may be handed out when the tag fails, or a caller could use altered text.
        EXPECT_TRUE(out.empty());
    }
    Bytes out;
    // The extra data is covered by the tag too, so leaving it out fails although the sealed bytes
    // are intact.
    EXPECT_FALSE(ChaCha20Poly1305::Open(key.data(), nonce.data(), sealed.data(), sealed.size(), nullptr, 0, &out));
    // Fifteen bytes cannot hold even the 16-byte tag.
    EXPECT_FALSE(ChaCha20Poly1305::Open(key.data(), nonce.data(), sealed.data(), 15, nullptr, 0, &out));
}

TEST(V2Crypto, Ed25519MatchesRfc8032AndTheRelayTokenVerifies) {
    const Bytes seed = H("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
    const Bytes publicKey = *Ed25519::PublicKey(seed);
    EXPECT_EQ(ToHex(publicKey), "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    const Bytes signature = Ed25519::Sign(seed, "");
    EXPECT_EQ(ToHex(signature),
              "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e"
              "39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
    EXPECT_TRUE(Ed25519::Verify(publicKey, "", signature));
    EXPECT_FALSE(Ed25519::Verify(publicKey, "x", signature));

    const std::string did = RelayAuthToken::DidKey(publicKey);
    // The z marks base58btc, and 6Mk follows from the prefix that names an Ed25519 key.
    EXPECT_EQ(did.rfind("did:key:z6Mk", 0), 0u);
    EXPECT_EQ(*RelayAuthToken::PublicKeyOfDidKey(did), publicKey);
    EXPECT_FALSE(RelayAuthToken::PublicKeyOfDidKey("did:key:z0OIl"));

    const std::string sub(64, 'a');
    const std::string token = RelayAuthToken::Sign(seed, sub, "ws://127.0.0.1:39057", 1798214870);
    const size_t first = token.find('.');
    const size_t second = token.find('.', first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(token.substr(0, first), Base64UrlEncode(std::string(R"({"alg":"EdDSA","typ":"JWT"})")));
    EXPECT_EQ(token.find('='), std::string::npos);
    // Compared as exact text, so the claims must be in alphabetical order without blanks. The
    // expiry is a day after the issue time: 1798214870 + 86400 = 1798301270.
    EXPECT_EQ(token.substr(first + 1, second - first - 1),
              Base64UrlEncode("{\"aud\":\"ws://127.0.0.1:39057\",\"exp\":1798301270,\"iat\":1798214870,\"iss\":\"" +
                              did + "\",\"sub\":\"" + sub + "\"}"));
    // The signature (url-safe b64) is Ed25519 over the first two parts.
    std::string sig = token.substr(second + 1);
    for (char& c : sig)
        c = c == '-' ? '+' : c == '_' ? '/' : c;
    // A 64-byte signature is 86 characters without padding, so two '=' bring it to the 88 that
    // Base64Decode accepts.
    while (sig.size() % 4 != 0)
        sig.push_back('=');
    EXPECT_TRUE(Ed25519::Verify(publicKey, token.substr(0, second), *Base64Decode(sig)));
}

TEST(V2Crypto, Base64AndBase58Tables) {
    // In the last case the two zero bytes become 11, and the letter a, 97 = 1 * 58 + 39, becomes
    // 2g; without the leading ones the length would be lost on decoding.
    struct Case {
        std::string bytes, b64, b58;
    };
    // RFC 4648 section 10, and base58btc of the same bytes (leading zero bytes are leading ones).
    for (const Case& c :
         {Case{"", "", ""}, Case{"f", "Zg==", "2m"}, Case{"fo", "Zm8=", "8o8"}, Case{"foo", "Zm9v", "bQbp"},
          Case{"foob", "Zm9vYg==", "3csAg9"}, Case{"fooba", "Zm9vYmE=", "CZJRhmz"},
          Case{"foobar", "Zm9vYmFy", "t1Zv2yaZ"}, Case{std::string("\0\0a", 3), "AABh", "112g"}}) {
        const Bytes bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(Base64Encode(bytes), c.b64);
        EXPECT_EQ(*Base64Decode(c.b64), bytes) << c.b64;
        EXPECT_EQ(Base58Encode(bytes), c.b58);
        EXPECT_EQ(*Base58Decode(c.b58), bytes) << c.b58;
    }
    // The bits split into 62, 63 and 60, which are '-', '_' and '8' in the url-safe alphabet; no
    // '=' is added.
    EXPECT_EQ(Base64UrlEncode(std::string("\xfb\xff", 2)), "-_8");
    // Missing or misplaced padding, url-safe letters, text after the padding and a line break are
    // all refused.
    for (const char* bad : {"Zg=", "Zg", "Z===", "Zm9v-_8=", "Zg==Zg==", "=Zg=", "Zm9\n"})
        EXPECT_FALSE(Base64Decode(bad)) << bad;
    EXPECT_FALSE(Base58Decode("0OIl"));
}
