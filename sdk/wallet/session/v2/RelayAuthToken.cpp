/*
 * Builds the signed token for a relay connect and converts between raw Ed25519 public keys and
 * their did:key text. Signing derives the public key from the seed, names it as the issuer, and
 * signs the encoded header and payload. The two did:key conversions mirror each other.
 */
#include "sdk/wallet/session/v2/RelayAuthToken.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "sdk/wallet/session/v2/Base58.h"
#include "sdk/wallet/session/v2/Base64.h"
#include "sdk/wallet/session/v2/Ed25519.h"

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

namespace {
constexpr const char* DID_PREFIX = "did:key:z";
} // namespace

std::string RelayAuthToken::DidKey(const Bytes& ed25519PublicKey) {
    if (ed25519PublicKey.size() != 32) return {};
    // The multicodec prefix of an Ed25519 public key.
    Bytes multicodec(2 + ed25519PublicKey.size());
    multicodec[0] = 0xed;
    multicodec[1] = 0x01;
    std::copy(ed25519PublicKey.begin(), ed25519PublicKey.end(), multicodec.begin() + 2);
    return DID_PREFIX + Base58Encode(multicodec);
}

// Undoes DidKey: strips the prefix, decodes the base58 and accepts only 34 bytes, the two marker
// bytes plus a 32-byte key. The size is tested first, so the indexing after it stays in range.
std::optional<Bytes> RelayAuthToken::PublicKeyOfDidKey(const std::string& did) {
    if (did.rfind(DID_PREFIX, 0) != 0) return std::nullopt;
    std::optional<Bytes> decoded =
        Base58Decode(std::string_view(did).substr(std::char_traits<char>::length(DID_PREFIX)));
    if (!decoded || decoded->size() != 34 || (*decoded)[0] != 0xed || (*decoded)[1] != 0x01) return std::nullopt;
    return Bytes(decoded->begin() + 2, decoded->end());
}

std::string RelayAuthToken::Sign(const Bytes& seed, const std::string& subject, const std::string& audience,
                                 int64_t issuedAtSeconds) {
    std::optional<Bytes> publicKey = Ed25519::PublicKey(seed);
    if (!publicKey) return {};
    const nlohmann::json header = {{"alg", "EdDSA"}, {"typ", "JWT"}};
    // Times are in seconds: issued at 1000, the token expires at 1000 + 86400 = 87400.
    const nlohmann::json payload = {{"iss", DidKey(*publicKey)},
                                    {"sub", subject},
                                    {"aud", audience},
                                    {"iat", issuedAtSeconds},
                                    {"exp", issuedAtSeconds + VALID_SECONDS}};
    // The signature covers exactly this text, dot included, so the same string is sent on;
    // serialising the JSON again for the output could break the match.
    const std::string signingInput = Base64UrlEncode(header.dump()) + "." + Base64UrlEncode(payload.dump());
    const Bytes signature = Ed25519::Sign(seed, signingInput);
    if (signature.empty()) return {};
    return signingInput + "." + Base64UrlEncode(signature.data(), signature.size());
}

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
