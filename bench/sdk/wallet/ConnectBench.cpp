// From the connect press to the full NFT list, in the headless game against the dev stack on loopback
// (VEYRA_SETTINGS names it), with a fresh data folder each time: the wallet session through the bridge (the
// reference wallet approves), the NFT refresh (contract reads through the gateway, metadata documents and
// pictures; BM_NftListOfThePlayer splits it), and the balances and reward windows from the backend. Read from
// the SDK's own log lines, stamped as they are written; the headless run paces its frames 10 ms apart, as
// its waits do. Counters in milliseconds per connection.
//
// Where the time goes, about 0.55 s (0.65 to 0.69 s before): the bridge and the wallet's approval 0.07 to 0.09 s;
// the NFT refresh 0.04 to 0.06 s, of which about 0.03 s is the hand-over before its first read (the orchestrator's
// event, then the calls controller's start through the dispatcher, whose ticks are frames) and about 0.015 s its 13
// contract reads, two metadata documents and two pictures: each step goes on as soon as its worker is done, between
// frames while the frame loop waits for its next (WaitForWork, FrameGap), where it used to wait for the next frame
// (0.21 s, frames 10 ms apart). The rest, 0.41 to 0.45 s and "backend_share" about 0.78, is the backend client's
// fixed cadence: its queue executor looks at its queue every 100 ms and sends at most one request a look, acting on
// the outcome in the same look. The connection queues its Wallet_Connected analytics request first, some 20 ms after
// the approval; the refresh now ends before that request's look is over, so the pass's four calls (balance, window,
// balance, window; each asked for once the previous answer is in) take the four looks after it. The total is thus
// the bridge, that hand-over, the wait for the executor's next look (0 to 100 ms: its phase is the luck of the
// draw) and four looks of about 102 ms: 0.5 to 0.62 s for one connection, about 0.55 s on average. Nothing the
// frame loop does shortens it further with the 100 ms polling and one request a look kept.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <sstream>

#include "app/App.h"
#include "engine/core/Engine.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Stamped {
    Clock::time_point at;
    std::string text;
};

// The first line (from `from` on) holding the text; npos when none.
size_t Find(const std::vector<Stamped>& lines, const std::string& text, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i) {
        if (lines[i].text.find(text) != std::string::npos) return i;
    }
    return std::string::npos;
}

void BM_ConnectToNftList(benchmark::State& state) {
    if (std::getenv("VEYRA_SETTINGS") == nullptr) {
        state.SkipWithError("VEYRA_SETTINGS does not name a running dev stack");
        return;
    }
    double total = 0, bridge = 0, refresh = 0, backend = 0;
    int64_t runs = 0, backendCalls = 0;
    for (auto _ : state) {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("veyra-connect-bench-" + std::to_string(std::random_device()()));
        std::vector<Stamped> lines;
        std::mutex lock;
        {
            App::Options options;
            options.headless = true;
            options.levels = 0;
            options.connectWallet = true;
            options.dataDir = dir.string();
            App app;
            std::string error;
            if (!app.Build(options, &error)) {
                state.SkipWithError(error.c_str());
                break;
            }
            app.GetEngine()->GetLog().AddSink([&](engine::LogLevel, std::string_view text) {
                std::lock_guard guard(lock);
                lines.push_back({Clock::now(), std::string(text)});
            });
            std::ostringstream out, err;
            app.Run(out, err);
            if (out.str().find("nfts: ") == std::string::npos) {
                state.SkipWithError(("no NFT list: " + out.str()).c_str());
                break;
            }
        }
        std::filesystem::remove_all(dir);
        std::lock_guard guard(lock);
        const size_t press = Find(lines, "[VeyraSDK] IsConnected:False");
        const size_t approved = Find(lines, "Session Connected Event Received", press);
        const size_t count = Find(lines, "Amount Of NFTs", approved);
        size_t lastOwner = std::string::npos, lastWindow = std::string::npos;
        for (size_t i = count; i < lines.size() && count != std::string::npos; ++i) {
            if (lines[i].text.find("ownerOfNftId:") != std::string::npos) lastOwner = i;
            if (lines[i].text.find("RewardingWindowRequestResulted with status:") != std::string::npos) {
                lastWindow = i;
                ++backendCalls;
            }
            if (lines[i].text.find("Token Balance Request Succeeded.") != std::string::npos) ++backendCalls;
        }
        if (press == std::string::npos || approved == std::string::npos || lastOwner == std::string::npos ||
            lastWindow == std::string::npos) {
            state.SkipWithError("the connection's lines were not all there");
            break;
        }
        total += Ms(lines[lastWindow].at - lines[press].at);
        bridge += Ms(lines[approved].at - lines[press].at);
        refresh += Ms(lines[lastOwner].at - lines[approved].at);
        backend += Ms(lines[lastWindow].at - lines[lastOwner].at);
        ++runs;
    }
    if (runs == 0) return;
    const double n = double(runs);
    state.counters["total_ms"] = total / n;
    state.counters["bridge_ms"] = bridge / n;
    state.counters["nft_refresh_ms"] = refresh / n;
    state.counters["backend_ms"] = backend / n;
    // Every balance and window call of the pass falls between the last owner line and the last window line.
    state.counters["backend_ms_per_call"] = backendCalls > 0 ? backend / double(backendCalls) : 0;
    state.counters["backend_share"] = total > 0 ? backend / total : 0;
}
BENCHMARK(BM_ConnectToNftList)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
