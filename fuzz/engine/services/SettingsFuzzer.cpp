// Reads arbitrary bytes as a deployment settings file, once as the default file and once as the
// override over a complete default, then asks every accessor. Load() must answer settings or an
// error text and never throw; accessors of loaded settings must never throw.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzScratchDir.h"
#include "engine/services/DeploymentSettings.h"

// Puts each input into a scratch file, because Load takes paths and not bytes, and runs LoadAndAsk
// on it twice. A refusal in the first pass does not skip the second. Settings that load go on to
// AskEverything, which folds the answers into one sum and compares none of them, so the checks are
// the error text of a refusal and whatever throws or trips a sanitizer.
VEYRA_FUZZ_STRICT_UBSAN

namespace {

// Gives a value for each setting AskEverything reads by a named accessor, so an override of a
// single key still meets a full set of other values.
const char* const COMPLETE_DEFAULT = R"({
  "backendHost": "127.0.0.1:1", "caFile": "/nonexistent/ca.pem", "backendApiKey": "key",
  "nftContractAddress": "0x01", "nftContractAbi": [{"type": "function", "name": "balanceOf"}],
  "nodeList": ["http://127.0.0.1:2", "http://127.0.0.1:3"], "gatewayAddress": "http://127.0.0.1:4",
  "nftHost": "http://127.0.0.1:5", "bridgeAddress": "ws://127.0.0.1:6", "bridgeAddressTls": "wss://127.0.0.1:7",
  "walletOpener": {"kind": "http", "url": "http://127.0.0.1:8/open"}, "installedWalletApps": ["io.metamask"],
  "cloudAnalyticsUrl": "http://127.0.0.1:9/analytics", "remoteConfigUrl": "http://127.0.0.1:9/remote-config",
  "adGameIds": {"android": "a", "ios": "i"}, "debugTestWallet": "0x02",
  "admin": {"backend": "https://127.0.0.1:1/admin", "cloud": "http://127.0.0.1:9/admin"},
  "remoteSettings": {"NumberPlaysBeforeInterstitials": 3}
})";

void AskEverything(const engine::DeploymentSettings& settings) {
    size_t sink = 0;
    sink += settings.BackendHost().size() + settings.CaFile().size() + settings.BackendApiKey().size();
    sink += settings.NftContractAddress().size() + settings.NftContractAbi().size();
    sink += settings.NodeList().size() + settings.GatewayAddress().size() + settings.NftHost().size();
    sink += settings.BridgeAddress().size() + settings.BridgeAddressTls().size();
    const engine::WalletOpenerSettings opener = settings.WalletOpener();
    sink += opener.kind.size() + opener.url.size() + opener.argv.size();
    sink += settings.InstalledWalletApps().size() + settings.CloudAnalyticsUrl().size();
    sink += settings.RemoteConfigUrl().size() + settings.AdGameId("android").size() + settings.AdGameId("ios").size();
    sink += settings.DebugTestWallet().size() + settings.Admin("backend").size() + settings.Admin("cloud").size();
    sink += settings.RemoteSettingsValues().size();
    // These keys are asked for as the wrong type on purpose: in the complete default backendHost
    // is a string and admin an object. A negative integer cast to size_t wraps, which is defined
    // for unsigned sums.
    sink += static_cast<size_t>(settings.GetInt("backendHost")) + settings.GetBool("admin");
    // The same mismatch for lists: walletOpener is an object in the complete default.
    sink += settings.GetStringList("walletOpener").size() + settings.Has("nodeList");
    // The volatile store makes the sum observable, so the optimizer cannot drop the work behind
    // it.
    volatile size_t keep = sink;
    (void)keep;
}

void LoadAndAsk(const std::string& defaultFile, const std::string& overrideFile) {
    std::string error;
    const auto settings = engine::DeploymentSettings::Load(defaultFile, overrideFile, &error);
    if (!settings) {
        if (error.empty()) {
            std::abort(); // a refusal must say why
        }
        return;
    }
    AskEverything(*settings);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static, so this file is written once per process, while input.json is replaced for every
    // input.
    static const std::string defaultFile = FuzzScratchDir::Write("default.json", COMPLETE_DEFAULT);
    const std::string input =
        FuzzScratchDir::Write("input.json", std::string_view(reinterpret_cast<const char*>(data), size));
    LoadAndAsk(input, "");
    LoadAndAsk(defaultFile, input);
    return 0;
}
