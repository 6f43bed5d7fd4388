/*
 * Builds and opens encrypted message envelopes: a type byte, for type 1 the sender's 32-byte
 * public key, a nonce, then ciphertext and tag. Type 0 uses a symmetric key both sides hold; type
 * 1 derives one from a key pair made for that message. Sealing goes through the local Seal and
 * then Text for base64. Opening runs the other way: Open decodes, and OpenBytes lets Parse check
 * the layout, picks the key and decrypts.
 */
#include "sdk/wallet/session/v2/Envelope.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "sdk/wallet/session/v2/Base64.h"
#include "sdk/wallet/session/v2/ChaCha20Poly1305.h"
#include "sdk/wallet/session/v2/X25519.h"

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

namespace {

const uint8_t* Data(std::string_view text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// Writes the header first and lets the cipher append behind it. No associated data is passed, and
// OpenBytes must match that or the tag would fail. An empty result means failure, which is
// unambiguous because a finished envelope has at least its type byte.
Bytes Seal(uint8_t type, const Bytes* senderPublic, const Bytes& key, const uint8_t* nonce,
           std::string_view plaintext) {
    if (key.size() != ChaCha20Poly1305::KEY_BYTES) return {};
    Bytes out;
    out.reserve(1 + 32 + ChaCha20Poly1305::NONCE_BYTES + plaintext.size() + ChaCha20Poly1305::TAG_BYTES);
    out.push_back(type);
    if (senderPublic != nullptr) out.insert(out.end(), senderPublic->begin(), senderPublic->end());
    out.insert(out.end(), nonce, nonce + ChaCha20Poly1305::NONCE_BYTES);
    if (!ChaCha20Poly1305::Seal(key.data(), nonce, Data(plaintext), plaintext.size(), nullptr, 0, &out)) return {};
    return out;
}

// Keeps a failed seal recognisable as an empty string.
std::string Text(const Bytes& envelope) { return envelope.empty() ? std::string() : Base64Encode(envelope); }

} // namespace

Bytes Envelope::SealType0Bytes(const Bytes& symKey, std::string_view plaintext) {
    uint8_t nonce[ChaCha20Poly1305::NONCE_BYTES];
    // A fresh nonce for each message, because repeating one under the same key breaks the cipher's
    // protection.
    if (RAND_bytes(nonce, sizeof nonce) != 1) return {};
    return Seal(TYPE_0, nullptr, symKey, nonce, plaintext);
}

std::string Envelope::SealType0(const Bytes& symKey, std::string_view plaintext) {
    return Text(SealType0Bytes(symKey, plaintext));
}

// The caller supplies NONCE_BYTES bytes and answers for their uniqueness. The same key, nonce and
// plaintext give the same text.
std::string Envelope::SealType0(const Bytes& symKey, const uint8_t* nonce, std::string_view plaintext) {
    return Text(Seal(TYPE_0, nullptr, symKey, nonce, plaintext));
}

std::string Envelope::SealType1(const Bytes& receiverPublicKey, std::string_view plaintext) {
    std::optional<X25519KeyPair> sender = X25519KeyPair::Generate();
    const Bytes nonce = RandomBytes(ChaCha20Poly1305::NONCE_BYTES);
    if (!sender || nonce.empty()) return {};
    // The receiver reaches the same key from its own private key and the sender's public key in
    // the header.
    std::optional<Bytes> key = DeriveSymKey(sender->privateKey, receiverPublicKey);
    // Wiped before the result is checked, so a failed derivation clears the private key as well.
    OPENSSL_cleanse(sender->privateKey.data(), sender->privateKey.size());
    if (!key) return {};
    std::string sealed = Text(Seal(TYPE_1, &sender->publicKey, *key, nonce.data(), plaintext));
    OPENSSL_cleanse(key->data(), key->size());
    return sealed;
}

std::optional<Envelope::Parsed> Envelope::Parse(const Bytes& envelope, std::string* error) {
    const Bytes* bytes = &envelope;
    if (bytes->empty()) {
        *error = "the envelope is empty";
        return std::nullopt;
    }
    Parsed parsed;
    parsed.type = (*bytes)[0];
    size_t header = 1;
    if (parsed.type == TYPE_1) {
        header += 32;
    } else if (parsed.type != TYPE_0) {
        *error = "envelope type " + std::to_string(parsed.type) + " is not expected";
        return std::nullopt;
    }
    // The shortest envelopes hold an empty plaintext: 1 + 12 + 16 = 29 bytes for type 0 and 33 +
    // 12 + 16 = 61 for type 1. OpenBytes relies on this check for its pointer and size arithmetic.
    if (bytes->size() < header + ChaCha20Poly1305::NONCE_BYTES + ChaCha20Poly1305::TAG_BYTES) {
        *error = "the envelope is too short";
        return std::nullopt;
    }
    if (parsed.type == TYPE_1) parsed.senderPublicKey.assign(bytes->begin() + 1, bytes->begin() + 33);
    // Marks where the nonce starts, not the ciphertext: 1 for type 0, 33 for type 1.
    parsed.sealedOffset = header;
    return parsed;
}

std::optional<std::string> Envelope::Open(std::string_view message, const Bytes& symKey,
                                          const Bytes& receiverPrivateKey, std::string* error) {
    std::optional<Bytes> bytes = Base64Decode(message);
    if (!bytes) {
        *error = "the envelope is not padded base64";
        return std::nullopt;
    }
    return OpenBytes(*bytes, symKey, receiverPrivateKey, error);
}

// The envelope's type byte decides which key is used. A caller refuses type 0 by passing an empty
// symKey and type 1 by passing an empty receiverPrivateKey.
std::optional<std::string> Envelope::OpenBytes(const Bytes& envelope, const Bytes& symKey,
                                               const Bytes& receiverPrivateKey, std::string* error) {
    std::optional<Parsed> parsed = Parse(envelope, error);
    if (!parsed) return std::nullopt;
    Bytes derived;
    const Bytes* key = &symKey;
    if (parsed->type == TYPE_0) {
        if (symKey.size() != ChaCha20Poly1305::KEY_BYTES) {
            *error = "a type 0 envelope is not expected here";
            return std::nullopt;
        }
    } else {
        std::optional<Bytes> agreed =
            receiverPrivateKey.empty() ? std::nullopt : DeriveSymKey(receiverPrivateKey, parsed->senderPublicKey);
        if (!agreed) {
            *error = "a type 1 envelope is not expected here";
            return std::nullopt;
        }
        // Moved, not copied, so there is one buffer to wipe afterwards. It is declared outside
        // this block because key points at it until decryption.
        derived = std::move(*agreed);
        key = &derived;
    }
    const uint8_t* nonce = envelope.data() + parsed->sealedOffset;
    const uint8_t* sealed = nonce + ChaCha20Poly1305::NONCE_BYTES;
    // The tag is included: a 34-byte type 0 envelope leaves 34 - 1 - 12 = 21 bytes, 5 of
    // ciphertext and 16 of tag.
    const size_t sealedSize = envelope.size() - parsed->sealedOffset - ChaCha20Poly1305::NONCE_BYTES;
    Bytes plain;
    const bool opened = ChaCha20Poly1305::Open(key->data(), nonce, sealed, sealedSize, nullptr, 0, &plain);
    // Comes before the check of opened so that both outcomes clear the derived key. symKey belongs
    // to the caller and is left alone.
    if (!derived.empty()) OPENSSL_cleanse(derived.data(), derived.size());
    if (!opened) {
        *error = "the envelope's tag does not match";
        return std::nullopt;
    }
    return std::string(plain.begin(), plain.end());
}

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
