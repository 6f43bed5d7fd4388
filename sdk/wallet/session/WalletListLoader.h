#pragma once
// The wallet registry's entries of the wallets a client knows, each with its medium-size icon, fetched once for
// a chooser. The entries keep the registry's key order, one per known wallet (its first entry by name or short
// name). A registry that cannot be fetched or read ends the load with no entries; an icon that cannot be loaded
// leaves its entry without one. Frame loop: the web client's answers arrive there.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sdk/core/WalletConnectClient.h"
#include "sdk/wallet/session/WalletRegistry.h"

namespace engine {
class WebClient;
} // namespace engine

namespace VeyraSDK::Scripts {
class SdkLogger;
}

namespace VeyraSDK::Scripts::Wallet::Session {

class WalletListLoader {
public:
    // knownWallets: each wallet with the name its registry entry goes by. The logger and web must outlive the
    // loader.
    WalletListLoader(SdkLogger& logger, engine::WebClient* web, std::string registryUrl,
                     std::vector<std::pair<Wallets, std::string>> knownWallets);
    ~WalletListLoader();
    WalletListLoader(const WalletListLoader&) = delete;
    WalletListLoader& operator=(const WalletListLoader&) = delete;

    // Starts the load; later calls do nothing.
    void Start();
    bool Ready() const { return _started && _pendingIcons == 0 && _listed; }
    const std::vector<WalletChoice>& Choices() const { return _choices; }
    // The registry entry of a listed wallet; none before the load or for a wallet it does not list.
    const WalletRegistryEntry* EntryOf(Wallets wallet) const;

private:
    void OnRegistry(const WalletRegistry& registry);
    void Failed(const std::string& why);

    SdkLogger& _logger;
    engine::WebClient* _web;
    std::string _registryUrl;
    std::vector<std::pair<Wallets, std::string>> _knownWallets;
    std::vector<WalletChoice> _choices;
    std::vector<WalletRegistryEntry> _entries; // beside _choices
    bool _started = false;
    bool _listed = false;
    int _pendingIcons = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true); // web answers may come after the loader
};

} // namespace VeyraSDK::Scripts::Wallet::Session
