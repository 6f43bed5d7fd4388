#pragma once
// The namespaces of a v2 session as the wallet settles or updates them: per namespace its chains (CAIP-2,
// "eip155:137"), accounts (CAIP-10, "eip155:137:0x" + 40 hex), methods and events. Only eip155 accounts with
// a 20-byte hex address are accepted; anything else makes the whole value invalid.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

struct SessionAccount {
    int32_t chainId = 0;
    std::string address; // "0x" + 40 hex, as the wallet wrote it
};

struct SessionNamespaces {
    nlohmann::json value = nlohmann::json::object(); // as received, kept for the saved session
    std::vector<SessionAccount> accounts;
    std::vector<int32_t> chains; // every chain named, by chains or by accounts
    std::vector<std::string> events;

    // None, with the reason (no account in it), for a value that is not a namespaces object with string
    // arrays, CAIP-2 chains and CAIP-10 accounts, or that has no account at all.
    static std::optional<SessionNamespaces> Parse(const nlohmann::json& value, std::string* error);
    // "eip155:<id>" to the id; none otherwise.
    static std::optional<int32_t> ChainOfCaip2(const std::string& chain);
    // One CAIP-10 account; none unless it is "eip155:<id>:0x" + 40 hex.
    static std::optional<SessionAccount> ParseAccount(const std::string& account);

    bool HasChain(int32_t chainId) const;
    bool HasEvent(const std::string& name) const;
    // The addresses on that chain, in order, without repeats; all addresses when none is on it.
    std::vector<std::string> AddressesFor(int32_t chainId) const;
    // The chain to report: preferred when an account is on it, else the first account's.
    int32_t ChainFor(int32_t preferred) const;
};

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
