// From the connect press to the full NFT list, in the headless game against the dev stack on loopback
// (VEYRA_SETTINGS names it), with a fresh data folder each time: the wallet session through the bridge (the
// reference wallet approves), the NFT refresh (contract reads through the gateway, metadata documents and
// pictures; BM_NftListOfThePlayer splits it), and the balances and reward windows from the backend. Read from
// the SDK's own log lines, stamped as they are written; the headless run paces its frames 10 ms apart, as
// its waits do. Counters in milliseconds per connection.
//
// The backend part is the backend client's fixed cadence: its queue executor looks at its queue every 100 ms and
// sends at most one request a look, and the balance pass asks for one NFT's balance, then its window, then the
// next NFT's, each once the previous answer is in. A call's outcome is acted on in the look that sent it (it used
// to wait for the next look, two looks a call), so each of the four calls of two NFTs costs one look
// (backend_ms_per_call near 100; the calls themselves take about 1 ms on loopback), and "backend_share" is that
// part of the total, now about 0.57 of 0.66 s. The 0.6 s goal is out of reach with that cadence kept: four
// calls one at a time need four looks 100 ms apart, the first up to 100 ms after the first balance is asked
// for, so at least 0.3 s and about 0.35 s on average, beside the bridge (0.07 s) and the NFT refresh (0.21 s:
// its contract reads, metadata and pictures looked at once a frame, frames 10 ms apart). Going below would
// take more than one request a look, which the fixed 100 ms polling rules out. The frame loop's own waits (a
// download, the pass's flag) end on the frame their work is done.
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
