#pragma once
// The requests a dapp may ask a connected wallet, as method and params, the same for both session protocols
// (v1 wraps them in a JSON-RPC request to the peer, v2 in a wc_sessionRequest with the chain), and the
// wallet's answer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace VeyraSDK::Scripts {

struct WalletTransaction {
    std::string from, to, data, gas, gasPrice, value, nonce; // hex quantities; empty members are left out
    std::optional<int64_t> chainId;
    nlohmann::json ToJson() const;
};

struct WalletChain {
    std::string chainId; // hex, e.g. "0x89"
    std::string chainName;
    std::string currencyName, currencySymbol;
    int32_t currencyDecimals = 18;
    std::vector<std::string> rpcUrls, blockExplorerUrls, iconUrls;
    nlohmann::json ToJson() const;
};

struct WalletRequest {
    std::string method;
    nlohmann::json params = nlohmann::json::array();

    // "personal_sign": [hex of the UTF-8 text, address], the order wallets sign in.
    static WalletRequest PersonalSign(const std::string& text, const std::string& address);
    // "eth_sign": [address, hex of the data].
    static WalletRequest EthSign(const std::string& address, const std::string& data);
    static WalletRequest SendTransaction(const WalletTransaction& transaction);
    static WalletRequest SignTransaction(const WalletTransaction& transaction);
    static WalletRequest AddEthereumChain(const WalletChain& chain);
    // EIP-712: version 0 is "eth_signTypedData", 1..4 "eth_signTypedData_v<n>". Versions 0 and 1 take the
    // typed data itself, then the address; 2..4 take the address, then the typed data as JSON text. None for
    // another version.
    static std::optional<WalletRequest> SignTypedData(int version, const std::string& address,
                                                      const nlohmann::json& typedData);
    // "0x" and the lower-case hex of the bytes of the text.
    static std::string HexOf(const std::string& text);
};

// What the wallet answered: the result, or why there is none (the wallet's refusal, a time-out, no session).
struct WalletAnswer {
    bool ok = false;
    nlohmann::json result;
    std::string error;
};

} // namespace VeyraSDK::Scripts
