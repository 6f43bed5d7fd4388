/*
 * Each contract read goes through one gateway call per attempt and puts its outcome into the
 * caller's Task. Read() sends the call, waits for it and passes the text to AnyError(), which
 * either accepts it or moves to another node and asks for a repeat. The list, ownership and item
 * reads await Read() and then convert its text, while the lock check sends its two calls itself.
 * The node index and the attempt counter belong to the reader, not to a single read, so reads that
 * overlap share both.
 */
#include "sdk/wallet/NftContractReader.h"

#include <chrono>
#include <exception>

#include <nlohmann/json.hpp>

#include "engine/services/DeploymentSettings.h"
#include "sdk/core/VQLogger.h"
#include "sdk/wallet/JsonText.h"

namespace VeyraSDK::Scripts {

namespace {

int64_t SystemNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Awaits a gateway call without holding the frame loop; an answer that is already in costs no frame.
engine::Routine AwaitCall(std::shared_ptr<EvmGatewayCall> call) {
    // The predicate holds a reference to this routine's own parameter, which stays alive in the
    // routine's frame while it is suspended.
    co_await engine::WaitForWork{[&call] { return call->IsDone(); }};
}

int64_t ParseContractInt64(const std::string& text, const char* what) {
    const std::optional<int64_t> value = JsonText::ParseInt64(text);
    // The quoted answer is cut to 200 characters, so a long error page from a node doesn't fill
    // the exception text.
    if (!value) throw ContractFormatException(std::string(what) + " is not a number: \"" + text.substr(0, 200) + "\"");
    return *value;
}

// Inside a read's routine: an unreadable record ends the read's Task with the reason.
NftItemData ReadItem(const std::string& text) {
    std::string error;
    std::optional<NftItemData> item = NftItemData::FromJson(text, &error);
    if (!item) throw ContractFormatException(error);
    return std::move(*item);
}

} // namespace

// Takes copies, so the reader keeps the values as they were at this moment.
NftContractSettings NftContractSettings::FromDeployment(const engine::DeploymentSettings& settings) {
    NftContractSettings out;
    out.contractAddress = settings.NftContractAddress();
    out.abi = settings.NftContractAbi();
    out.nodes = settings.NodeList();
    out.gatewayAddress = settings.GatewayAddress();
    return out;
}

NftContractReader::NftContractReader(std::shared_ptr<IEvmGateway> gateway, NftContractSettings settings,
                                     SdkLogger& logger, NowMs now)
    : _gateway(std::move(gateway)),
      _settings(std::move(settings)),
      _logger(logger),
      _now(std::move(now)) {
    if (!_now) _now = SystemNowMs;
}

std::string NftContractReader::CurrentRpc() const {
    // An empty list is checked first because index 0 would already be out of range there.
    return _settings.nodes.empty() ? std::string() : _settings.nodes[size_t(_rpcIndex)];
}

// Numbers travel as texts too: a wallet "0xabc" and index "3" become ["0xabc","3"].
std::string NftContractReader::ArgsOf(const std::vector<std::string>& values) { return nlohmann::json(values).dump(); }

// Removes the characters wherever they stand, not just at the ends: ["12","7"] becomes 12,7. None
// of the error words contains one of them, so AnyError() finds the same words after the cleaning.
std::string NftContractReader::CleanAssociations(std::string text) {
    std::erase_if(text, [](char c) { return c == '"' || c == '[' || c == ']'; });
    return text;
}

// Empty pieces are kept: "12,,7" gives "12", "" and "7", and an empty text gives one empty piece,
// not an empty list. Blanks are not trimmed.
std::vector<std::string> NftContractReader::SplitAssociations(const std::string& cleaned) {
    std::vector<std::string> pieces;
    size_t begin = 0;
    for (;;) {
        const size_t comma = cleaned.find(',', begin);
        pieces.push_back(cleaned.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin));
        if (comma == std::string::npos) return pieces;
        begin = comma + 1;
    }
}

// The lock is in seconds and the other two values in milliseconds, hence the factor 1000. With
// nowMs 1,700,000,000,000 and a lock of 3600 the threshold is 1,699,996,400,000; a token born at
// exactly that time or earlier is past its lock.
bool NftContractReader::IsPastLock(int64_t nowMs, int64_t lockSeconds, int64_t dobMs) {
    // In 128 bits: a lock period from outside may be any 64-bit number.
    const __int128 threshold = static_cast<__int128>(nowMs) - static_cast<__int128>(lockSeconds) * 1000;
    return threshold >= static_cast<__int128>(dobMs);
}

// Not a plain test: it also changes the counter and the node, so call it once per answer. The
// search is case-sensitive and matches anywhere in the text, so "Invalid id" counts and "invalid
// id" does not.
bool NftContractReader::AnyError(std::string_view stringToCheckForErrors) {
    bool found = false;
    for (const char* word : ERROR_LOGS) {
        found = found || stringToCheckForErrors.find(word) != std::string_view::npos;
    }
    if (!found) {
        // A good answer gives the next read its full number of attempts again.
        _currentTryCount = 1;
        return false;
    }
    // The counter starts at 1, so five failures in a row take it to 6 and each asks for a repeat.
    // With three nodes and a start at index 0 the attempts use 0, 1, 2, 0, 1 and 2.
    if (_currentTryCount < MAX_TRY_COUNT) {
        ++_currentTryCount;
        SetRPCIndexToNext();
        return true;
    }
    // The last failure returns false without moving on, so the caller gets the failed text as its
    // answer and has to notice that itself.
    _currentTryCount = 1;
    return false;
}

void NftContractReader::SetRPCIndexToNext() {
    const int count = static_cast<int>(_settings.nodes.size());
    ++_rpcIndex;
    // Wraps to the first node, which also keeps the index at 0 for an empty list.
    if (_rpcIndex >= count) _rpcIndex = 0;
    Logger().Log("RPC Set To Index:" + std::to_string(_rpcIndex) + ", RPC:" + CurrentRpc());
}

std::shared_ptr<EvmGatewayCall> NftContractReader::Send(const std::string& method, const std::string& args) {
    // Thrown inside the routines' try blocks, so a missing node list ends the Task with this
    // reason.
    if (_settings.nodes.empty()) throw EvmGatewayException("no node list (\"nodeList\") is set");
    EvmCallForm form;
    form.chain = CHAIN;
    form.network = NETWORK;
    form.contract = _settings.contractAddress;
    form.abi = _settings.abi;
    form.method = method;
    form.args = args;
    // Read at each send, so a repeat after AnyError() goes to the node just chosen.
    form.rpc = CurrentRpc();
    return _gateway->Call(form);
}

engine::Routine NftContractReader::Read(std::string method, std::string args, bool logRpc, bool clean,
                                        Task<std::string> result) {
    // Only an answer with an error word is repeated. An exception leaves the loop at once and ends
    // the Task without trying another node.
    try {
        for (;;) {
            if (logRpc) Logger().Log("Trying rpc:" + CurrentRpc());
            std::shared_ptr<EvmGatewayCall> call = Send(method, args);
            co_await AwaitCall(call);
            std::string text = call->Response();
            if (clean) text = CleanAssociations(std::move(text));
            if (!AnyError(text)) {
                result->SetResult(std::move(text));
                co_return;
            }
        }
    } catch (...) {
        result->SetException(std::current_exception());
    }
}

// Not a routine itself: it builds the arguments and hands back Read()'s routine, which the caller
// awaits. The other reads that return plain text work the same way.
engine::Routine NftContractReader::GetAssociationCount(std::string walletAddress, Task<std::string> result) {
    return Read(ADDRESS_ASSOCIATION_COUNT_METHOD, ArgsOf({walletAddress}), true, false, std::move(result));
}

engine::Routine NftContractReader::GetAssociationByAddressIndex(std::string walletAddress, std::string index,
                                                                Task<std::string> result) {
    return Read(GET_ADDRESS_ASSOCIATION_BY_INDEX_METHOD, ArgsOf({walletAddress, index}), true, false,
                std::move(result));
}

engine::Routine NftContractReader::GetTokenURI(std::string nftId, Task<std::string> result) {
    return Read(TOKEN_URI_METHOD, ArgsOf({nftId}), false, false, std::move(result));
}

engine::Routine NftContractReader::GetOwnerOfNft(std::string nftId, Task<std::string> result) {
    return Read(OWNER_OF_METHOD, ArgsOf({nftId}), false, false, std::move(result));
}

engine::Routine NftContractReader::GetGameplayLock(Task<std::string> result) {
    // The one function without inputs is sent the JSON form of an empty text.
    return Read(GAME_LOCK_METHOD, nlohmann::json("").dump(), false, false, std::move(result));
}

engine::Routine NftContractReader::GetAddressAssociations(std::string walletAddress,
                                                          Task<std::vector<std::string>> result) {
    Task<std::string> text = MakeTask<std::string>();
    // Arguments built before the await: GCC cannot keep an initializer list alive across a suspension.
    std::string args = ArgsOf({walletAddress});
    // Read() puts its failures into the text Task instead of throwing here, so they surface at
    // text->Result() inside the try below.
    co_await Read(ADDRESS_ASSOCIATIONS_METHOD, std::move(args), true, true, text);
    try {
        result->SetResult(SplitAssociations(text->Result()));
    } catch (...) {
        result->SetException(std::current_exception());
    }
}

engine::Routine NftContractReader::HasNft(std::string walletAddress, std::string nftId, Task<bool> result) {
    Task<std::vector<std::string>> ids = MakeTask<std::vector<std::string>>();
    co_await GetAddressAssociations(walletAddress, ids);
    try {
        bool found = false;
        // Ids are compared as texts, so "07" and "7" are different tokens.
        for (const std::string& id : ids->Result())
            found = found || id == nftId;
        result->SetResult(found);
    } catch (...) {
        result->SetException(std::current_exception());
    }
}

engine::Routine NftContractReader::GetNftItem(std::string nftId, Task<NftItemData> result) {
    Task<std::string> text = MakeTask<std::string>();
    std::string args = ArgsOf({nftId});
    co_await Read(NFT_ITEM_METHOD, std::move(args), false, false, text);
    try {
        result->SetResult(ReadItem(text->Result()));
    } catch (...) {
        result->SetException(std::current_exception());
    }
}

engine::Routine NftContractReader::IsEnoughTimePassedAfterNftBorned(std::string nftId, Task<bool> result) {
    try {
        // An error word in either answer starts the whole check again (on the next node), as long as attempts
        // are left; the sixth failed text then fails to parse.
        for (;;) {
            // Both calls are sent here instead of through Read() because an error word in the
            // second answer has to restart the pair.
            std::shared_ptr<EvmGatewayCall> lockCall = Send(GAME_LOCK_METHOD, nlohmann::json("").dump());
            co_await AwaitCall(lockCall);
            const std::string lockText = lockCall->Response();
            if (AnyError(lockText)) continue;
            const int64_t lockSeconds = ParseContractInt64(lockText, "gameplay lock");
            const std::string itemArgs = ArgsOf({nftId});
            std::shared_ptr<EvmGatewayCall> itemCall = Send(NFT_ITEM_METHOD, itemArgs);
            co_await AwaitCall(itemCall);
            const std::string itemText = itemCall->Response();
            if (AnyError(itemText)) continue;
            const NftItemData item = ReadItem(itemText);
            const int64_t dob = ParseContractInt64(item.DOB, "item dob");
            // The clock is read after both answers are in, so the time spent waiting counts
            // towards the lock period.
            result->SetResult(IsPastLock(_now(), lockSeconds, dob));
            co_return;
        }
    } catch (...) {
        result->SetException(std::current_exception());
    }
}

} // namespace VeyraSDK::Scripts
