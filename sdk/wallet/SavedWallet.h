#pragma once
// The wallet and NFT an earlier run saved, in one SDK's preferences store: the wallet address under
// "key-veyra-wallet-address" and the selected NFT id under "key-veyra-selected-nft-id". Without a store nothing is
// saved and nothing is found. A cheap view; frame loop, as the store is.
#include <string>

namespace engine {
class PreferencesStore;
}

namespace VeyraSDK::Scripts {

class SavedWallet {
public:
    static constexpr const char* KEY_WALLET_ADDRESS = "key-veyra-wallet-address";
    static constexpr const char* KEY_SELECTED_NFT_ID = "key-veyra-selected-nft-id";

    explicit SavedWallet(engine::PreferencesStore* preferences) : _preferences(preferences) {}

    bool HasWalletAddress() const;
    // An empty id, as an earlier version saved for a cleared selection, is no selection.
    bool HasSelectedNft() const;
    std::string GetWalletAddress() const;
    std::string GetSelectedNftId() const;
    void SaveWalletAddress(const std::string& walletAddress) const;
    // A cleared selection (empty id) removes the key.
    void SaveNftId(const std::string& nftId) const;
    // Both keys go: the wallet was disconnected.
    void Forget() const;

private:
    engine::PreferencesStore* _preferences;
};

} // namespace VeyraSDK::Scripts
