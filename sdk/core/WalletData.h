#pragma once
// The one record of the connected wallet: address, chain id and the selected NFT (never absent). Replacing the
// selected NFT raises PropertyChanged with the record as sender and the new NFT id as the text. Frame loop.
#include <cstdint>
#include <string>

#include "engine/core/Event.h"
#include "sdk/core/NftData.h"

namespace VeyraSDK::Scripts {

class WalletData {
public:
    WalletData();
    virtual ~WalletData() = default;

    std::string WalletAddress;
    int32_t ConnectedChainId = 0;

    // (sender, new selected NFT id)
    engine::Event<WalletData*, std::string> PropertyChanged;

    const NftDataPtr& SelectedNftData() const { return _selectedNftData; }
    // A null record stands for an empty one, so the selection is never absent.
    void SetSelectedNftData(NftDataPtr nftData);

protected:
    virtual void OnPropertyChanged(const std::string& selectedNftId);

private:
    NftDataPtr _selectedNftData;
};

} // namespace VeyraSDK::Scripts
