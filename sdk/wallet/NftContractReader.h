#pragma once
// Reads the SDK's NFT contract through the contract-call gateway: association count and list, token at an
// index, token URI, owner, gameplay lock and item record. A result carrying one of the error words is asked
// again on the next node of the list, up to MAX_TRY_COUNT attempts in all; the node reached last stays in use
// for every later call. Each read is a stepped routine that fills its Task; a failed request or an unreadable
// answer ends the Task with an exception. Frame loop only (the counters are not locked).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Routine.h"
#include "sdk/wallet/EvmGateway.h"
#include "sdk/wallet/NftItemData.h"
#include "sdk/wallet/TaskResult.h"

namespace engine {
class DeploymentSettings;
}

namespace VeyraSDK::Scripts {

class SdkLogger;

// Thrown when a number read from the contract (the lock period, a birth time) does not parse.
class ContractFormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct NftContractSettings {
    std::string contractAddress;    // "nftContractAddress"
    std::string abi;                // "nftContractAbi", as compact JSON text
    std::vector<std::string> nodes; // "nodeList", in the order they are tried
    std::string gatewayAddress;     // "gatewayAddress"

    static NftContractSettings FromDeployment(const engine::DeploymentSettings& settings);
};

class NftContractReader {
public:
    static constexpr const char* CHAIN = "polygon";
    static constexpr const char* NETWORK = "mainnet";
    static constexpr const char* ADDRESS_ASSOCIATIONS_METHOD = "getAddressAssociations";
    static constexpr const char* ADDRESS_ASSOCIATION_COUNT_METHOD = "getAssociationCount";
    static constexpr const char* GET_ADDRESS_ASSOCIATION_BY_INDEX_METHOD = "getAssociationByAddressIndex";
    static constexpr const char* TOKEN_URI_METHOD = "tokenURI";
    static constexpr const char* OWNER_OF_METHOD = "ownerOf";
    static constexpr const char* GAME_LOCK_METHOD = "gameplayLock";
    static constexpr const char* NFT_ITEM_METHOD = "items";
    static constexpr const char* ERROR_LOGS[] = {"Error", "Timeout", "Invalid", "Fatal", "RPC Error"};
    static constexpr int MAX_TRY_COUNT = 6;

    // Unix milliseconds now; the lock-period check compares birth times with it.
    using NowMs = std::function<int64_t()>;

    // logger: where the reader's lines go (its SDK's); it must outlive the reader. now: the system clock when empty.
    NftContractReader(std::shared_ptr<IEvmGateway> gateway, NftContractSettings settings, SdkLogger& logger,
                      NowMs now = {});

    engine::Routine GetAssociationCount(std::string walletAddress, Task<std::string> result);
    engine::Routine GetAssociationByAddressIndex(std::string walletAddress, std::string index,
                                                 Task<std::string> result);
    engine::Routine GetTokenURI(std::string nftId, Task<std::string> result);
    engine::Routine GetOwnerOfNft(std::string nftId, Task<std::string> result);
    engine::Routine GetAddressAssociations(std::string walletAddress, Task<std::vector<std::string>> result);
    engine::Routine HasNft(std::string walletAddress, std::string nftId, Task<bool> result);
    // The lock period in seconds, as the contract answers it (text).
    engine::Routine GetGameplayLock(Task<std::string> result);
    engine::Routine GetNftItem(std::string nftId, Task<NftItemData> result);
    // Whether the token's lock period since its birth is over.
    engine::Routine IsEnoughTimePassedAfterNftBorned(std::string nftId, Task<bool> result);

    // The retry rule: true when the text carries an error word and attempts are left (the node moves on).
    bool AnyError(std::string_view stringToCheckForErrors);
    void SetRPCIndexToNext();

    int RpcIndex() const { return _rpcIndex; }
    int CurrentTryCount() const { return _currentTryCount; }
    const NftContractSettings& Settings() const { return _settings; }
    // The node the next call goes to (empty when the list is).
    std::string CurrentRpc() const;

    // The args field: a compact JSON array of texts.
    static std::string ArgsOf(const std::vector<std::string>& values);
    // getAddressAssociations' answer without its quotes and brackets, split at every comma.
    static std::vector<std::string> SplitAssociations(const std::string& cleaned);
    static std::string CleanAssociations(std::string text);
    // Whether a token born at dobMs is past a lock of lockSeconds at nowMs (no overflow for any input).
    static bool IsPastLock(int64_t nowMs, int64_t lockSeconds, int64_t dobMs);

private:
    // One read with the retry rule. clean: strip quotes and brackets before the check (the association list).
    engine::Routine Read(std::string method, std::string args, bool logRpc, bool clean, Task<std::string> result);
    std::shared_ptr<EvmGatewayCall> Send(const std::string& method, const std::string& args);
    SdkLogger& Logger() const { return _logger; }

    std::shared_ptr<IEvmGateway> _gateway;
    NftContractSettings _settings;
    SdkLogger& _logger;
    NowMs _now;
    int _rpcIndex = 0;
    int _currentTryCount = 1;
};

} // namespace VeyraSDK::Scripts
