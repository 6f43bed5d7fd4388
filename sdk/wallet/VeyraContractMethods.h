#pragma once
// Each engine's SDK reads the NFT contract through one NftContractReader of its own, with one node index and
// one attempt counter: the wallet binding gives it at start-up (VeyraWalletBindings::Bind), tests give their
// own. The statics are the facade over the current engine's SDK's reader. Frame loop.
#include <memory>

#include "sdk/wallet/NftContractReader.h"

namespace VeyraSDK::Scripts {

class VeyraSdk;

struct VeyraContractMethods {
    static constexpr int MAX_TRY_COUNT = NftContractReader::MAX_TRY_COUNT;

    // The SDK's reader: until one is given, an unconfigured one whose reads fail with a clear reason.
    static NftContractReader& ReaderOf(VeyraSdk& sdk);
    // Replaces the SDK's reader (null: back to an unconfigured one).
    static void Configure(VeyraSdk& sdk, std::unique_ptr<NftContractReader> reader);

    // ---- facade: the current engine's SDK's reader
    static void Configure(std::unique_ptr<NftContractReader> reader);
    static NftContractReader& Instance();

    static engine::Routine GetAssociationCount(std::string walletAddress, Task<std::string> result) {
        return Instance().GetAssociationCount(std::move(walletAddress), std::move(result));
    }
    static engine::Routine GetAssociationByAddressIndex(std::string walletAddress, std::string index,
                                                        Task<std::string> result) {
        return Instance().GetAssociationByAddressIndex(std::move(walletAddress), std::move(index), std::move(result));
    }
    static engine::Routine GetTokenURI(std::string nftId, Task<std::string> result) {
        return Instance().GetTokenURI(std::move(nftId), std::move(result));
    }
    static engine::Routine GetOwnerOfNft(std::string nftId, Task<std::string> result) {
        return Instance().GetOwnerOfNft(std::move(nftId), std::move(result));
    }
    static engine::Routine IsEnoughTimePassedAfterNftBorned(std::string nftId, Task<bool> result) {
        return Instance().IsEnoughTimePassedAfterNftBorned(std::move(nftId), std::move(result));
    }
    static engine::Routine GetAddressAssociations(std::string walletAddress, Task<std::vector<std::string>> result) {
        return Instance().GetAddressAssociations(std::move(walletAddress), std::move(result));
    }
    static engine::Routine HasNft(std::string walletAddress, std::string nftId, Task<bool> result) {
        return Instance().HasNft(std::move(walletAddress), std::move(nftId), std::move(result));
    }
    static bool AnyError(std::string_view stringToCheckForErrors) {
        return Instance().AnyError(stringToCheckForErrors);
    }
    static void SetRPCIndexToNext() { Instance().SetRPCIndexToNext(); }
};

} // namespace VeyraSDK::Scripts
