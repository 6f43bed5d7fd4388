// The v2 envelope beside raw OpenSSL doing the same work on the same bytes, in the same run: a type-0 seal
// (fresh random nonce, ChaCha20-Poly1305, no associated data) and its opening. "ratio" is ours over the
// reference (goal: at most 1.2 for the envelope's bytes). The text form adds the padded b64 both ways, which
// the raw reference does not do; it is shown beside for what a relay message costs in all.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <chrono>
#include <string>
#include <vector>

#include "sdk/wallet/session/v2/Envelope.h"

using namespace VeyraSDK::Scripts::Wallet::Session::V2;

namespace {

using Clock = std::chrono::steady_clock;

std::string Message(size_t bytes) {
    std::string text;
    while (text.size() < bytes)
        text += R"({"id":1798214870741505,"jsonrpc":"2.0","method":"wc_sessionRequest"},)";
    text.resize(bytes);
    return text;
}

// Seal then open with one cipher context each way, as a caller of the raw library would write it.
bool RawRoundTrip(const Bytes& key, const std::string& text, std::string* back) {
    uint8_t nonce[12];
    RAND_bytes(nonce, sizeof nonce);
    std::vector<uint8_t> sealed(text.size() + 16);
    int written = 0, last = 0;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_chacha20_poly1305(), nullptr, key.data(), nonce);
    EVP_EncryptUpdate(context, sealed.data(), &written, reinterpret_cast<const uint8_t*>(text.data()),
                      static_cast<int>(text.size()));
    EVP_EncryptFinal_ex(context, sealed.data() + written, &last);
    EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_GET_TAG, 16, sealed.data() + text.size());
    EVP_CIPHER_CTX_free(context);

    back->resize(text.size());
    context = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(context, EVP_chacha20_poly1305(), nullptr, key.data(), nonce);
    EVP_DecryptUpdate(context, reinterpret_cast<uint8_t*>(back->data()), &written, sealed.data(),
                      static_cast<int>(text.size()));
    EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_SET_TAG, 16, sealed.data() + text.size());
    const bool ok = EVP_DecryptFinal_ex(context, reinterpret_cast<uint8_t*>(back->data()) + written, &last) == 1;
    EVP_CIPHER_CTX_free(context);
    return ok;
}

template <bool TEXT> void BM_EnvelopeSealOpen(benchmark::State& state) {
    const Bytes key(32, 0x5a);
    const std::string text = Message(static_cast<size_t>(state.range(0)));
    double ours = 0.0;
    double reference = 0.0;
    std::string error;
    std::string rawBack;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::optional<std::string> back;
        if constexpr (TEXT) {
            back = Envelope::Open(Envelope::SealType0(key, text), key, {}, &error);
        } else {
            back = Envelope::OpenBytes(Envelope::SealType0Bytes(key, text), key, {}, &error);
        }
        benchmark::DoNotOptimize(back);
        const auto middle = Clock::now();
        const bool rawOk = RawRoundTrip(key, text, &rawBack);
        benchmark::DoNotOptimize(rawBack);
        const auto end = Clock::now();
        if (!back || *back != text || !rawOk || rawBack != text) {
            state.SkipWithError("the round trip lost the text");
            return;
        }
        ours += std::chrono::duration<double>(middle - start).count();
        reference += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["ratio"] = reference > 0.0 ? ours / reference : 0.0;
    state.counters["reference_us"] = benchmark::Counter(reference * 1e6, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EnvelopeSealOpen<false>)->Name("BM_EnvelopeSealOpen")->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnvelopeSealOpen<true>)->Name("BM_EnvelopeTextSealOpen")->Arg(1024)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
