#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

// How a "wc:" connection URI reaches a wallet: "system" (the desktop's URL opener), "http" (POST
// the URI to url) or "command" (run argv with the URI as the last argument).
struct WalletOpenerSettings {
    std::string kind = "system";
    std::string url;
    std::vector<std::string> argv;
};

// The deployment settings: the default file, overridden key by key (top-level keys) by the
// file named in $VEYRA_SETTINGS. Known keys are type-checked at load: a key of the wrong type takes
// its default with a note, except the keys no default can serve ("walletOpener", "bridgeAddress",
// "bridgeAddressTls"), which make the load fail.
class DeploymentSettings {
public:
    static constexpr const char* DEFAULT_RESOURCE = "Settings/deployment.json";
    static constexpr const char* OVERRIDE_ENV = "VEYRA_SETTINGS";
    static constexpr size_t MAX_FILE_BYTES = 4u << 20;

    DeploymentSettings() = default;

    // overrideFile may be empty. On a missing or malformed file the error names the file and why.
    static std::optional<DeploymentSettings> Load(const std::string& defaultFile, const std::string& overrideFile,
                                                  std::string* error);
    // Load() with <assetsRoot>/Settings/deployment.json and $VEYRA_SETTINGS.
    static std::optional<DeploymentSettings> LoadFromEnvironment(const std::string& assetsRoot, std::string* error);
    static std::optional<DeploymentSettings> FromJson(nlohmann::json values, std::string* error);

    bool Has(std::string_view key) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    int64_t GetInt(std::string_view key, int64_t defaultValue = 0) const;
    bool GetBool(std::string_view key, bool defaultValue = false) const;
    std::vector<std::string> GetStringList(std::string_view key) const;
    // The value of any key (null when missing).
    const nlohmann::json& Get(std::string_view key) const;
    const nlohmann::json& Values() const { return _values; }
    // One line for each key of the wrong type that Load() replaced by its default.
    const std::vector<std::string>& Notes() const { return _notes; }

    std::string BackendHost() const { return GetString("backendHost"); }
    std::string CaFile() const { return GetString("caFile"); }
    std::string BackendApiKey() const { return GetString("backendApiKey"); }
    std::string NftContractAddress() const { return GetString("nftContractAddress"); }
    // The ABI as compact JSON text (empty when not set).
    std::string NftContractAbi() const;
    std::vector<std::string> NodeList() const { return GetStringList("nodeList"); }
    std::string GatewayAddress() const { return GetString("gatewayAddress"); }
    std::string NftHost() const { return GetString("nftHost"); }
    // Where ipfs:// addresses of NFT metadata and pictures are fetched (e.g. "https://ipfs.io/ipfs/").
    std::string IpfsGateway() const { return GetString("ipfsGateway"); }
    std::string BridgeAddress() const { return GetString("bridgeAddress"); }
    std::string BridgeAddressTls() const { return GetString("bridgeAddressTls"); }
    WalletOpenerSettings WalletOpener() const;
    // The wallet-session protocol: "v1" (a bridge) or "v2" (a relay); "v1" when not set.
    std::string WalletProtocol() const { return GetString("walletProtocol", "v1"); }
    // The v2 relay (ws:// or wss://) and the project id sent to it.
    std::string RelayAddress() const { return GetString("relayAddress"); }
    std::string RelayAddressTls() const { return GetString("relayAddressTls"); }
    std::string WalletProjectId() const { return GetString("walletProjectId"); }
    std::vector<std::string> InstalledWalletApps() const { return GetStringList("installedWalletApps"); }
    // The wallet registry's JSON file, from which the wallet-session client picks its default wallet.
    std::string WalletRegistry() const { return GetString("walletRegistry"); }
    std::string CloudAnalyticsUrl() const { return GetString("cloudAnalyticsUrl"); }
    std::string RemoteConfigUrl() const { return GetString("remoteConfigUrl"); }
    // platform: "android" or "ios".
    std::string AdGameId(std::string_view platform) const;
    std::string DebugTestWallet() const { return GetString("debugTestWallet"); }
    // The admin endpoint of one dev stack service ("backend", "cloud", ...), empty when unknown.
    std::string Admin(std::string_view service) const;
    // Initial remote settings ("remoteSettings": {"key": int}).
    const nlohmann::json& RemoteSettingsValues() const { return Get("remoteSettings"); }

private:
    nlohmann::json _values = nlohmann::json::object();
    std::vector<std::string> _notes;
};

} // namespace engine
