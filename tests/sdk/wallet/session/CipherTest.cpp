/*
 * Checks the encryption of session messages against a vector made outside this code, and the hex
 * conversion it rests on. The known vector pins the exact output for a given key and IV, altered
 * copies of it must each be refused with a particular error, and round trips cover the calls that
 * choose their own IV. Payload fields are hex text, so the tests change single digits to damage
 * them.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "sdk/wallet/session/AESCipher.h"
#include "sdk/wallet/session/Hex.h"

using namespace VeyraSDK::Scripts;
using namespace VeyraSDK::Scripts::Wallet::Session;

namespace {

// Made with the openssl command line: enc -aes-256-cbc, then dgst -sha256 -mac HMAC over ciphertext || iv.
const char* KEY_HEX = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const char* IV_HEX = "f0e0d0c0b0a090807060504030201000";
const char* PLAIN = R"({"id":1,"jsonrpc":"2.0","method":"wc_sessionUpdate"})";
// The 52 bytes of text are padded with 12 more to four blocks of 16, hence 64 bytes or 128 digits.
const char* DATA_HEX =
    "6fc3908885069ff777d350fb2b3b523e99ffbdbf300cb8c4f5ad1706a800df64"
    "dc20baa1d59282b27b79093e84b05251c6d7c0e76474832e42ab95eeb1b63bad";
const char* HMAC_HEX = "f2263f96cd198fcdd186ad9b3ed06b27a7a74f5a76ea0906b7f0a944cd4fd9f0";

std::vector<uint8_t> Key() { return *Hex::FromHex(KEY_HEX); }

std::string Upper(std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for negative values.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Returns a new copy at each call, so a test can damage one without touching the others.
EncryptedPayload Vector() { return EncryptedPayload{DATA_HEX, HMAC_HEX, IV_HEX}; }

} // namespace

TEST(AESCipher, EncryptsTheKnownVectorInUpperCaseHex) {
    std::string error;
    // The IV is passed in to make the output repeatable; EncryptWithKey picks its own.
    auto payload = AESCipher::EncryptWithKeyAndIv(Key(), *Hex::FromHex(IV_HEX), PLAIN, &error);
    ASSERT_TRUE(payload) << error;
    EXPECT_EQ(payload->data, Upper(DATA_HEX));
    EXPECT_EQ(payload->hmac, Upper(HMAC_HEX));
    EXPECT_EQ(payload->iv, Upper(IV_HEX));
}

TEST(AESCipher, DecryptsTheKnownVectorInEitherCase) {
    // The last payload mixes the cases, with a lower-case tag beside upper-case data, so the tag
    // must not be compared as plain text.
    for (const EncryptedPayload& payload : {Vector(), EncryptedPayload{Upper(DATA_HEX), Upper(HMAC_HEX), Upper(IV_HEX)},
                                            EncryptedPayload{Upper(DATA_HEX), HMAC_HEX, Upper(IV_HEX)}}) {
        std::string error;
        auto plain = AESCipher::DecryptWithKey(Key(), payload, &error);
        ASSERT_TRUE(plain) << error;
        EXPECT_EQ(*plain, PLAIN);
    }
}

TEST(AESCipher, RefusesWhatDoesNotAuthenticateOrRead) {
    auto changedTagDigit = Vector();
    // Picks a digit that is sure to differ from the present one.
    changedTagDigit.hmac[7] = changedTagDigit.hmac[7] == '0' ? '1' : '0';
    auto changedData = Vector();
    changedData.data[0] = 'e';
    auto changedIv = Vector();
    // The tag covers the IV as well as the ciphertext, so this must fail as a mismatch and not
    // decrypt to a damaged first block.
    changedIv.iv[31] = '1';
    auto shortTag = Vector();
    // Cuts 64 digits to 62, which is still valid hex for 31 bytes, so the refusal has to come from
    // the tag check.
    shortTag.hmac.resize(62);
    auto notHex = Vector();
    notHex.data[5] = 'g';
    auto oddLength = Vector();
    oddLength.iv.pop_back();
    std::vector<uint8_t> wrongKey = Key();
    // Flips one bit of the last byte, 0x1f to 0x1e; the key keeps its valid length.
    wrongKey[31] ^= 1;

    struct Case {
        const char* name;
        EncryptedPayload payload;
        std::vector<uint8_t> key;
        std::string error;
    };
    const std::string mismatch = AESCipher::HMAC_MISMATCH;
    for (const Case& c : {
             Case{"a changed tag digit", changedTagDigit, Key(), mismatch},
             Case{"a changed ciphertext digit", changedData, Key(), mismatch},
             Case{"a changed IV digit", changedIv, Key(), mismatch},
             Case{"a tag one byte short", shortTag, Key(), mismatch},
             Case{"a wrong key", Vector(), wrongKey, mismatch},
             Case{"a key of 31 bytes", Vector(), std::vector<uint8_t>(31, 1), "the session key must be 32 bytes"},
             Case{"a digit that is not hex", notHex, Key(), "the payload is not hexadecimal"},
             Case{"an odd number of digits", oddLength, Key(), "the payload is not hexadecimal"},
         }) {
        std::string error;
        EXPECT_FALSE(AESCipher::DecryptWithKey(c.key, c.payload, &error)) << c.name;
        // The exact text matters: unreadable hex and a wrong key length are reported as such, not
        // as a tag mismatch.
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST(AESCipher, TwoEncryptionsOfOneTextDifferAndBothDecrypt) {
    std::string error;
    auto first = AESCipher::EncryptWithKey(Key(), PLAIN, &error);
    auto second = AESCipher::EncryptWithKey(Key(), PLAIN, &error);
    ASSERT_TRUE(first && second) << error;
    // Same key and text, so only a new IV for each call can make the ciphertexts differ.
    EXPECT_NE(first->iv, second->iv);
    EXPECT_NE(first->data, second->data);
    EXPECT_EQ(AESCipher::DecryptWithKey(Key(), *first, &error).value_or(""), PLAIN);
    EXPECT_EQ(AESCipher::DecryptWithKey(Key(), *second, &error).value_or(""), PLAIN);
}

TEST(AESCipher, EmptyAndMultiByteTextsRoundTrip) {
    // The empty text still fills one block of padding, 32 digits, and the 16 bytes of x gain a
    // whole extra block, 64 digits.
    for (const std::string text : {std::string(), std::string(16, 'x'), std::string("Größe \xF0\x9F\x8E\xAE")}) {
        std::string error;
        auto payload = AESCipher::EncryptWithKey(Key(), text, &error);
        ASSERT_TRUE(payload) << error;
        EXPECT_EQ(payload->data.size() % 32, 0u); // whole blocks, padding always added
        // The fallback is "?" because an empty one would equal the empty text and hide a failed
        // decryption.
        EXPECT_EQ(AESCipher::DecryptWithKey(Key(), *payload, &error).value_or("?"), text);
    }
}

TEST(Hex, ReadsEitherCaseAndWritesUpperCaseWithOptionalDashes) {
    EXPECT_EQ(Hex::FromHex("0aFf10"), (std::vector<uint8_t>{0x0a, 0xff, 0x10}));
    // Empty text is valid and gives no bytes, which is different from a refusal.
    EXPECT_EQ(Hex::FromHex(""), std::vector<uint8_t>{});
    EXPECT_FALSE(Hex::FromHex("abc"));
    // Even in length, but x is not a digit: a 0x prefix is not skipped, and neither is the space
    // below.
    EXPECT_FALSE(Hex::FromHex("0x"));
    EXPECT_FALSE(Hex::FromHex(" 1"));
    const std::vector<uint8_t> bytes{0x0a, 0xff, 0x10};
    EXPECT_EQ(Hex::ToHex(bytes), "0AFF10");
    EXPECT_EQ(Hex::ToHex(bytes, true), "0A-FF-10");
}
