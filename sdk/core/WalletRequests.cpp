/*
 * Turns typed wallet calls into the method name and JSON params a session client sends; nothing
 * here talks to a wallet. The transaction and chain builders pass through ToJson, and the two
 * text-signing ones through HexOf.
 */
#include "sdk/core/WalletRequests.h"

namespace VeyraSDK::Scripts {

namespace {
// Leaves the key out instead of writing an empty string, so a real zero has to be given as text
// such as "0x0".
void Put(nlohmann::json& record, const char* name, const std::string& value) {
    if (!value.empty()) record[name] = value;
}
} // namespace

nlohmann::json WalletTransaction::ToJson() const {
    // Starts as an object, so a transaction with no members set gives {} and not null.
    nlohmann::json record = nlohmann::json::object();
    Put(record, "from", from);
    Put(record, "to", to);
    Put(record, "data", data);
    Put(record, "gas", gas);
    Put(record, "gasPrice", gasPrice);
    Put(record, "value", value);
    Put(record, "nonce", nonce);
    if (chainId) record["chainId"] = *chainId;
    return record;
}

nlohmann::json WalletChain::ToJson() const {
    // Unlike a transaction, every key is written: an empty URL list goes out as [].
    return {{"chainId", chainId},
            {"chainName", chainName},
            {"nativeCurrency", {{"name", currencyName}, {"symbol", currencySymbol}, {"decimals", currencyDecimals}}},
            {"rpcUrls", rpcUrls},
            {"blockExplorerUrls", blockExplorerUrls},
            {"iconUrls", iconUrls}};
}

std::string WalletRequest::HexOf(const std::string& text) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex = "0x";
    // The unsigned type keeps bytes from 0x80 up non-negative, so c >> 4 stays within 0 to 15. The
    // bytes C3 A9 give "0xc3a9", and empty text gives "0x".
    for (unsigned char c : text) {
        hex.push_back(DIGITS[c >> 4]);
        hex.push_back(DIGITS[c & 15]);
    }
    return hex;
}

WalletRequest WalletRequest::PersonalSign(const std::string& text, const std::string& address) {
    return {"personal_sign", {HexOf(text), address}};
}

WalletRequest WalletRequest::EthSign(const std::string& address, const std::string& data) {
    // The data is taken as raw bytes, so "0x12" is encoded as its four characters, 0x30783132.
    return {"eth_sign", {address, HexOf(data)}};
}

WalletRequest WalletRequest::SendTransaction(const WalletTransaction& transaction) {
    return {"eth_sendTransaction", {transaction.ToJson()}};
}

WalletRequest WalletRequest::SignTransaction(const WalletTransaction& transaction) {
    return {"eth_signTransaction", {transaction.ToJson()}};
}

WalletRequest WalletRequest::AddEthereumChain(const WalletChain& chain) {
    return {"wallet_addEthereumChain", {chain.ToJson()}};
}

std::optional<WalletRequest> WalletRequest::SignTypedData(int version, const std::string& address,
                                                          const nlohmann::json& typedData) {
    if (version < 0 || version > 4) return std::nullopt;
    const std::string method = version == 0 ? "eth_signTypedData" : "eth_signTypedData_v" + std::to_string(version);
    if (version <= 1) return WalletRequest{method, {typedData, address}};
    // dump() makes the typed data one JSON string inside the params; it throws when a string in it
    // is not valid UTF-8.
    return WalletRequest{method, {address, typedData.dump()}};
}

} // namespace VeyraSDK::Scripts
