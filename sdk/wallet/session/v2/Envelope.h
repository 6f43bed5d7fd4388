#pragma once
// The sealed form of every session message, b64 (standard, padded) in the relay's "message":
//   type 0: 0x00 | nonce[12] | ciphertext | tag[16]               sealed with the topic's symmetric key
//   type 1: 0x01 | senderPublic[32] | nonce[12] | ciphertext | tag[16]
//           sealed with DeriveSymKey(sender's fresh private key, receiver's public key)
// A fresh random nonce per message, no associated data.
#include <optional>
#include <string>
#include <string_view>

#include "sdk/wallet/session/v2/Bytes.h"

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

struct Envelope {
    static constexpr uint8_t TYPE_0 = 0;
    static constexpr uint8_t TYPE_1 = 1;

    // The b64 text; empty for a wrong key or a failed random generator.
    static std::string SealType0(const Bytes& symKey, std::string_view plaintext);
    // The envelope's bytes, before b64.
    static Bytes SealType0Bytes(const Bytes& symKey, std::string_view plaintext);
    // With a fixed nonce, for reproducible tests and benchmarks only.
    static std::string SealType0(const Bytes& symKey, const uint8_t* nonce, std::string_view plaintext);
    static std::string SealType1(const Bytes& receiverPublicKey, std::string_view plaintext);

    // What a decoded envelope holds before opening.
    struct Parsed {
        uint8_t type = 0;
        Bytes senderPublicKey;   // type 1 only
        size_t sealedOffset = 0; // where the nonce starts
    };
    // None, with the reason (no key material in it), for bytes that are not a type 0 or type 1 envelope long
    // enough for its nonce and tag.
    static std::optional<Parsed> Parse(const Bytes& envelope, std::string* error);
    // The plaintext of a type-0 envelope under symKey, or a type-1 one under receiverPrivateKey (either may
    // be empty when that type is not expected); none, with the reason, otherwise.
    static std::optional<std::string> Open(std::string_view message, const Bytes& symKey,
                                           const Bytes& receiverPrivateKey, std::string* error);
    // The same for the envelope's bytes, after b64.
    static std::optional<std::string> OpenBytes(const Bytes& envelope, const Bytes& symKey,
                                                const Bytes& receiverPrivateKey, std::string* error);
};

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
