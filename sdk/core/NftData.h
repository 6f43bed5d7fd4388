#pragma once
// One NFT as the whole SDK passes it around. Records are shared (std::shared_ptr): the wallet state, the NFT
// list and the views hold the same record, so a balance written into it is seen by all of them.
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Texture;
}

namespace VeyraSDK::Scripts {

struct NftAttributes {
    std::string Trait_Type;
    std::string Value; // numbers arrive as their text
};

struct NftData {
    std::string NftId;       // token id, decimal text
    std::string Name;        // metadata
    std::string Description; // metadata
    std::string Image;       // metadata: address of the picture
    std::string OwnerAddress;
    std::shared_ptr<engine::Texture> NftTexture; // none when the picture could not be had
    std::vector<NftAttributes> Attributes;
    bool Rewardable = false;
    int RemainingRewardWindow = 0; // minutes
    std::string NftBalance = "0";  // KRN, decimal text
};

using NftDataPtr = std::shared_ptr<NftData>;

// A wallet's list holds at most MAX_LISTED_NFTS records (the views show no more), each picture at most
// MAX_NFT_PICTURE_SIDE pixels square (it is shown a few hundred wide): one list's pictures take at most
// 100 x 400 KiB, whatever the wallet claims or the pictures' hosts send.
constexpr int MAX_LISTED_NFTS = 100;
constexpr int MAX_NFT_PICTURE_SIDE = 320;

} // namespace VeyraSDK::Scripts
