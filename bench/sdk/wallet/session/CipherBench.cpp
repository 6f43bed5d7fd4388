// The session payload cipher beside raw OpenSSL doing the same work on the same bytes, in the same run:
// AES-256-CBC with a fresh random IV plus HMAC-SHA256 over ciphertext and IV, and back. Ours includes the hex
// text of the payload both ways; the reference keeps raw bytes and tags with the one-call HMAC(). "ratio" is
// ours over the reference.
#include <benchmark/benchmark.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "sdk/wallet/session/AESCipher.h"
#include "sdk/wallet/session/Hex.h"

using namespace VeyraSDK::Scripts;
using namespace VeyraSDK::Scripts::Wallet::Session;

namespace {

using Clock = std::chrono::steady_clock;

// The bytes run 1, 8, 15 up to 31 * 7 + 1 = 218, so the cast to a byte loses nothing. 32 bytes is
// the length AES-256 needs, and a fixed key makes runs comparable.
std::vector<uint8_t> Key() {
    std::vector<uint8_t> key(32);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(i * 7 + 1);
    return key;
}

// Adds whole 68-byte fragments until there is enough, then cuts to the exact size: for 1024 bytes,
// 16 copies make 1088 and the cut falls inside the last one. Nothing here parses the text, so a
// broken end does no harm.
std::string Message(size_t bytes) {
    std::string text;
    while (text.size() < bytes)
        text += R"({"id":1700000000000123,"jsonrpc":"2.0","method":"wc_sessionUpdate"},)";
    text.resize(bytes);
    return text;
}

// The IV has its 16 bytes from the start because RandBytes fills it in place; the tag is as long
// as a SHA-256 digest.
struct RawPayload {
    std::vector<uint8_t> iv = std::vector<uint8_t>(16);
    std::vector<uint8_t> data;
    uint8_t tag[32];
};

// Sealing and opening both come through here, so they join ciphertext and IV in the same order. It
// doesn't read the tag in the payload, which lets RawEncrypt pass that field as the output; out
// must have room for 32 bytes.
void RawTag(const std::vector<uint8_t>& key, const RawPayload& p, uint8_t* out) {
    std::vector<uint8_t> message(p.data);
    message.insert(message.end(), p.iv.begin(), p.iv.end());
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), message.data(), message.size(), out, &length);
}

RawPayload RawEncrypt(const std::vector<uint8_t>& key, const std::string& text) {
    RawPayload p;
    RAND_bytes(p.iv.data(), 16);
    // CBC padding adds 1 to 16 bytes, so one spare block is enough: 1024 bytes of text become
    // 1040.
    p.data.resize(text.size() + 16);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int written = 0, last = 0;
    EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key.data(), p.iv.data());
    EVP_EncryptUpdate(context, p.data.data(), &written, reinterpret_cast<const uint8_t*>(text.data()),
                      static_cast<int>(text.size()));
    EVP_EncryptFinal_ex(context, p.data.data() + written, &last);
    EVP_CIPHER_CTX_free(context);
    // Must come before the tag, which covers the whole vector: 1000 bytes of text give 1008 of
    // ciphertext, and the 8 unused bytes would otherwise be tagged too.
    p.data.resize(static_cast<size_t>(written + last));
    RawTag(key, p, p.tag);
    return p;
}

std::string RawDecrypt(const std::vector<uint8_t>& key, const RawPayload& p) {
    uint8_t expected[32];
    RawTag(key, p, expected);
    // The tag is compared before decryption, in time that doesn't depend on where the bytes
    // differ.
    if (CRYPTO_memcmp(expected, p.tag, 32) != 0) throw std::runtime_error("tag");
    std::string plain(p.data.size() + 16, '\0');
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int written = 0, last = 0;
    EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key.data(), p.iv.data());
    EVP_DecryptUpdate(context, reinterpret_cast<uint8_t*>(plain.data()), &written, p.data.data(),
                      static_cast<int>(p.data.size()));
    // The update holds back the last block, since it may be padding; this call strips the padding
    // and writes what remains, so the text's length is known only now.
    EVP_DecryptFinal_ex(context, reinterpret_cast<uint8_t*>(plain.data()) + written, &last);
    EVP_CIPHER_CTX_free(context);
    plain.resize(static_cast<size_t>(written + last));
    return plain;
}

// Each iteration times our round trip and then the raw one, with the middle reading closing one
// span and opening the other.
void BM_PayloadCipherRoundTrip(benchmark::State& state) {
    const std::vector<uint8_t> key = Key();
    const std::string text = Message(static_cast<size_t>(state.range(0)));
    double ours = 0.0;
    double reference = 0.0;
    std::string error;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::optional<EncryptedPayload> payload = AESCipher::EncryptWithKey(key, text, &error);
        std::optional<std::string> back = AESCipher::DecryptWithKey(key, *payload, &error);
        benchmark::DoNotOptimize(back);
        const auto middle = Clock::now();
        RawPayload raw = RawEncrypt(key, text);
        std::string rawBack = RawDecrypt(key, raw);
        benchmark::DoNotOptimize(rawBack);
        const auto end = Clock::now();
        // Compared after the last clock reading, so the check counts toward neither side of the
        // ratio.
        if (!back || *back != text || rawBack != text) {
            state.SkipWithError("the round trip lost the text");
            return;
        }
        ours += std::chrono::duration<double>(middle - start).count();
        reference += std::chrono::duration<double>(end - middle).count();
    }
    // Both sums cover the same iterations, so their quotient needs no division by the count.
    state.counters["ratio"] = reference > 0.0 ? ours / reference : 0.0;
}
BENCHMARK(BM_PayloadCipherRoundTrip)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_PayloadDecrypt(benchmark::State& state) {
    const std::vector<uint8_t> key = Key();
    const std::string text = Message(static_cast<size_t>(state.range(0)));
    std::string error;
    // Sealed once before the loop, so the spans below measure opening alone, on the same payload
    // each time.
    const EncryptedPayload payload = *AESCipher::EncryptWithKey(key, text, &error);
    const RawPayload raw = RawEncrypt(key, text);
    double ours = 0.0;
    double reference = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::optional<std::string> back = AESCipher::DecryptWithKey(key, payload, &error);
        benchmark::DoNotOptimize(back);
        const auto middle = Clock::now();
        std::string rawBack = RawDecrypt(key, raw);
        benchmark::DoNotOptimize(rawBack);
        const auto end = Clock::now();
        ours += std::chrono::duration<double>(middle - start).count();
        reference += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["ratio"] = reference > 0.0 ? ours / reference : 0.0;
}
BENCHMARK(BM_PayloadDecrypt)->Arg(1024)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
