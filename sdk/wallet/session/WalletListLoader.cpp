/*
 * Loads a chooser's wallet list in two stages. Start requests the registry, OnRegistry matches it
 * with the known wallets and fills _entries and _choices index by index, and then one request goes
 * out per icon. Ready turns true once the list is settled, even as an empty one, and the icon
 * requests have been answered. The members carry no lock, so Start and the readers belong on the
 * frame loop, where the answers arrive.
 */
#include "sdk/wallet/session/WalletListLoader.h"

#include <algorithm>

#include "engine/services/WebClient.h"
#include "sdk/core/VQLogger.h"

namespace VeyraSDK::Scripts::Wallet::Session {

namespace {
constexpr const char* LOG_TAG = "WalletListLoader";
constexpr double TIMEOUT_SECONDS = 15.0;
} // namespace

WalletListLoader::WalletListLoader(SdkLogger& logger, engine::WebClient* web, std::string registryUrl,
                                   std::vector<std::pair<Wallets, std::string>> knownWallets)
    : _logger(logger),
      _web(web),
      _registryUrl(std::move(registryUrl)),
      _knownWallets(std::move(knownWallets)) {}

// Requests are not cancelled here. Clearing the shared flag makes late answers return before they
// touch the destroyed loader.
WalletListLoader::~WalletListLoader() { *_alive = false; }

void WalletListLoader::Start() {
    if (_started) return;
    _started = true;
    if (_web == nullptr || _registryUrl.empty()) {
        Failed("no wallet registry");
        return;
    }
    engine::WebRequestOptions options;
    options.maxBodyBytes = WalletRegistry::MAX_BYTES;
    options.timeoutSeconds = TIMEOUT_SECONDS;
    // The callback holds its own reference to the flag, so the flag can still be read after the
    // loader is gone, when `this` no longer can.
    std::shared_ptr<bool> alive = _alive;
    _web->Get(_registryUrl, options, [this, alive](engine::WebRequest& request) {
        if (!*alive) return;
        if (!request.Succeeded() || request.ResponseCode() != 200) {
            Failed(request.Error().empty() ? "HTTP " + std::to_string(request.ResponseCode()) : request.Error());
            return;
        }
        std::string error;
        std::optional<WalletRegistry> registry = WalletRegistry::Parse(request.Text(), &error);
        if (!registry) {
            Failed(error);
            return;
        }
        OnRegistry(*registry);
    });
}

void WalletListLoader::Failed(const std::string& why) {
    _logger.LogWarning(LOG_TAG, "The wallet list could not be loaded: " + why);
    // A failed load counts as listed too, so Ready becomes true with no choices and a waiting
    // caller is not held forever.
    _listed = true;
}

void WalletListLoader::OnRegistry(const WalletRegistry& registry) {
    // One entry per known wallet, in the registry's key order.
    std::vector<std::pair<size_t, Wallets>> found;
    for (const auto& [wallet, name] : _knownWallets) {
        const WalletRegistryEntry* entry = registry.Find(name);
        // The pointer's distance from the first entry is its index, which serves as the sort key
        // below.
        if (entry != nullptr) found.emplace_back(static_cast<size_t>(entry - registry.Entries().data()), wallet);
    }
    // Pairs sort by index first and wallet second, so equal indices become neighbours, as
    // std::unique needs. With (4,A), (1,B), (4,C) and A before C, the result is (1,B), (4,A).
    std::sort(found.begin(), found.end());
    found.erase(
        std::unique(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        found.end());
    for (const auto& [index, wallet] : found) {
        const WalletRegistryEntry& entry = registry.Entries()[index];
        _entries.push_back(entry);
        _choices.push_back(WalletChoice{wallet, entry.name, std::nullopt});
    }
    _listed = true;
    for (size_t i = 0; i < _entries.size(); ++i) {
        if (_entries[i].iconMedium.empty()) continue;
        // Counted before the request goes out, so the answer's decrement always has its increment
        // behind it.
        ++_pendingIcons;
        engine::WebRequestOptions options;
        options.timeoutSeconds = TIMEOUT_SECONDS;
        std::shared_ptr<bool> alive = _alive;
        _web->GetTexture(_entries[i].iconMedium, options, [this, alive, i](engine::WebRequest& request) {
            if (!*alive) return;
            if (request.Picture() != nullptr) {
                _choices[i].icon = *request.Picture();
            } else {
                _logger.LogWarning(LOG_TAG, "The icon of " + _choices[i].name + " could not be loaded");
            }
            // Runs for a failed icon as well; otherwise one bad picture would keep Ready false.
            --_pendingIcons;
        });
    }
}

const WalletRegistryEntry* WalletListLoader::EntryOf(Wallets wallet) const {
    if (!Ready()) return nullptr;
    for (size_t i = 0; i < _choices.size(); ++i)
        if (_choices[i].wallet == wallet) return &_entries[i];
    return nullptr;
}

} // namespace VeyraSDK::Scripts::Wallet::Session
