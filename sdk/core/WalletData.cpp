/*
 * Keeps the selected NFT record non-null from construction on; it is stored before the event, so a
 * handler reading SelectedNftData gets the new one.
 */
#include "sdk/core/WalletData.h"

namespace VeyraSDK::Scripts {

WalletData::WalletData() : _selectedNftData(std::make_shared<NftData>()) {}

void WalletData::SetSelectedNftData(NftDataPtr nftData) {
    _selectedNftData = nftData ? std::move(nftData) : std::make_shared<NftData>();
    OnPropertyChanged(_selectedNftData->NftId);
}

void WalletData::OnPropertyChanged(const std::string& selectedNftId) {
    if (!PropertyChanged.Empty()) PropertyChanged.Invoke(this, selectedNftId);
}

} // namespace VeyraSDK::Scripts
