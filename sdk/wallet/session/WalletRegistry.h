#pragma once
// The wallet registry: a JSON object of wallet entries by id, each with its name, its links and its icons.
// The client picks the entry of its default wallet by name.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VeyraSDK::Scripts::Wallet::Session {

struct WalletRegistryEntry {
    std::string id;
    std::string name;
    std::string shortName;
    std::string nativeLink;    // the app's own scheme, e.g. "metamask:"
    std::string universalLink; // its universal link, e.g. "https://metamask.app.link"
    std::string iconSmall;
    std::string iconMedium;
    std::string iconLarge;
};

class WalletRegistry {
public:
    static constexpr size_t MAX_BYTES = 1u << 20;

    // None, with the reason, for text that is not a JSON object. Entries that are not objects with a name
    // text are skipped; the rest keep the file's key order.
    static std::optional<WalletRegistry> Parse(std::string_view json, std::string* error);

    // The first entry whose name, or short name, equals the given name without regard to ASCII case.
    const WalletRegistryEntry* Find(std::string_view walletName) const;
    const std::vector<WalletRegistryEntry>& Entries() const { return _entries; }

private:
    std::vector<WalletRegistryEntry> _entries;
};

} // namespace VeyraSDK::Scripts::Wallet::Session
