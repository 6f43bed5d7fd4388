// From the connect press (the deep link handed to the wallet) to the session's approval, on loopback against
// the dev stack (VEYRA_SETTINGS names it): the v1 client through the bridge and the v2 client through the relay
// in the same run, each with the stack's reference wallet of its protocol approving. Frames go 1 ms apart.
// Counters in milliseconds per connection; "ratio" is v2 over v1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/services/DeploymentSettings.h"
#include "engine/services/ProtectedStorage.h"
#include "engine/services/UrlOpener.h"
#include "engine/services/WebClient.h"
#include "sdk/wallet/session/VeyraWalletConnect.h"
#include "sdk/wallet/session/v2/WalletSessionClient.h"

using namespace VeyraSDK::Scripts;
using namespace VeyraSDK::Scripts::Wallet::Session;

namespace {

using Clock = std::chrono::steady_clock;

struct Peers {
    engine::DeploymentSettings settings;
    // The opener's web answers come here; each frame drains it, as an engine drains its own.
    engine::Log log{false};
    engine::MainThreadQueue queue{log};
    std::unique_ptr<engine::WebClient> web;
    std::unique_ptr<engine::UrlOpener> opener;

    explicit Peers(engine::DeploymentSettings s) : settings(std::move(s)) {
        engine::WebClient::Options webOptions;
        webOptions.caFile = settings.CaFile();
        webOptions.queue = &queue;
        web = std::make_unique<engine::WebClient>(webOptions);
        engine::UrlOpener::Options openerOptions;
        openerOptions.mode = engine::UrlOpener::Mode::Headless;
        openerOptions.wallet = settings.WalletOpener();
        opener = std::make_unique<engine::UrlOpener>(openerOptions, web.get());
    }
};

// Frames until done or 20 s; false on the time-out.
bool Until(engine::Engine& engine, Peers& peers, const std::function<bool()>& done) {
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < until) {
        peers.queue.Drain();
        peers.opener->Update();
        engine.Frame(0.016);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Milliseconds from the press to the approval of one fresh client on its own object; negative on a failure.
double PressToApproval(Peers& peers, WalletConnectClient& client, engine::Engine& engine) {
    bool prepared = false, connected = false;
    client.WalletPrepared.Add([&prepared] { prepared = true; });
    client.SessionConnected.Add([&connected](WalletConnectClient*, WalletConnectSession) { connected = true; });
    client.Initialize();
    if (!Until(engine, peers, [&] { return prepared; })) return -1;
    const auto press = Clock::now();
    client.OpenDeepLink();
    if (!Until(engine, peers, [&] { return connected; })) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - press).count();
}

void BM_ConnectPressToApproval(benchmark::State& state) {
    const char* stack = std::getenv("VEYRA_SETTINGS");
    std::string error;
    std::optional<engine::DeploymentSettings> settings =
        stack ? engine::DeploymentSettings::Load("app/assets/Settings/deployment.json", stack, &error) : std::nullopt;
    if (!settings) {
        state.SkipWithError("VEYRA_SETTINGS does not name a running dev stack (run from the source root)");
        return;
    }
    Peers peers(*settings);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("veyra-session-bench-" + std::to_string(std::random_device()()));
    double v1 = 0, v2 = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        engine::Engine engine{engine::EngineConfig{0x5EED, false}};
        WalletConnectSettings v1Settings = VeyraWalletConnect::SettingsFrom(peers.settings);
        v1Settings.customBridgeUrl = peers.settings.BridgeAddress();
        WalletConnectPlatform v1Platform;
        v1Platform.urlOpener = peers.opener.get();
        v1Platform.web = peers.web.get();
        v1Platform.sockets = MakeEngineWebSocketFactory(engine.GetMainThreadQueue(), peers.settings.CaFile());
        auto& first = engine.GetScene().CreateObject("V1").AddComponent<VeyraWalletConnect>(v1Settings, v1Platform);
        const double v1Ms = PressToApproval(peers, first, engine);

        std::filesystem::remove_all(folder);
        engine::ProtectedStorage secrets((folder / "protected").string());
        Wallet::Session::V2::WalletSessionSettings v2Settings =
            Wallet::Session::V2::WalletSessionClient::SettingsFrom(peers.settings);
        v2Settings.relayAddress = peers.settings.RelayAddress();
        Wallet::Session::V2::WalletSessionPlatform v2Platform;
        v2Platform.urlOpener = peers.opener.get();
        v2Platform.secrets = &secrets;
        v2Platform.sockets = MakeEngineWebSocketFactory(engine.GetMainThreadQueue(), peers.settings.CaFile());
        auto& second = engine.GetScene().CreateObject("V2").AddComponent<Wallet::Session::V2::WalletSessionClient>(
            v2Settings, v2Platform);
        const double v2Ms = PressToApproval(peers, second, engine);
        if (v1Ms < 0 || v2Ms < 0) {
            state.SkipWithError(v1Ms < 0 ? "no v1 approval in 20 s" : "no v2 approval in 20 s");
            break;
        }
        v1 += v1Ms;
        v2 += v2Ms;
        ++runs;
        engine.GetScene().DestroyImmediate(&second.GetGameObject());
        engine.GetScene().DestroyImmediate(&first.GetGameObject());
    }
    std::filesystem::remove_all(folder);
    if (runs == 0) return;
    state.counters["v1_ms"] = v1 / runs;
    state.counters["v2_ms"] = v2 / runs;
    state.counters["ratio"] = v1 > 0 ? v2 / v1 : 0.0;
}
BENCHMARK(BM_ConnectPressToApproval)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
