/*
 * Reads and writes two keys of a preferences store that it points to but doesn't own. Every change
 * is followed by Save() in the same call, and the methods can be const because only the store
 * changes.
 */
#include "sdk/wallet/SavedWallet.h"

#include "engine/services/PreferencesStore.h"

namespace VeyraSDK::Scripts {

// Presence of the key is enough here; the value isn't looked at, unlike for the selected NFT.
bool SavedWallet::HasWalletAddress() const { return _preferences && _preferences->HasKey(KEY_WALLET_ADDRESS); }

bool SavedWallet::HasSelectedNft() const {
    return _preferences && _preferences->HasKey(KEY_SELECTED_NFT_ID) && !GetSelectedNftId().empty();
}

std::string SavedWallet::GetWalletAddress() const {
    return _preferences ? _preferences->GetString(KEY_WALLET_ADDRESS) : std::string();
}

std::string SavedWallet::GetSelectedNftId() const {
    return _preferences ? _preferences->GetString(KEY_SELECTED_NFT_ID) : std::string();
}

void SavedWallet::SaveWalletAddress(const std::string& walletAddress) const {
    if (!_preferences) return;
    _preferences->SetString(KEY_WALLET_ADDRESS, walletAddress);
    _preferences->Save();
}

void SavedWallet::SaveNftId(const std::string& nftId) const {
    if (!_preferences) return;
    // A saved empty id would match no NFT at the next start.
    if (nftId.empty()) {
        _preferences->DeleteKey(KEY_SELECTED_NFT_ID);
    } else {
        _preferences->SetString(KEY_SELECTED_NFT_ID, nftId);
    }
    _preferences->Save();
}

void SavedWallet::Forget() const {
    if (!_preferences) return;
    // Both keys are deleted before the single Save(), so they go together.
    _preferences->DeleteKey(KEY_WALLET_ADDRESS);
    _preferences->DeleteKey(KEY_SELECTED_NFT_ID);
    _preferences->Save();
}

} // namespace VeyraSDK::Scripts
