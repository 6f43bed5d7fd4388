/*
 * Turns the namespaces JSON of a wallet into typed accounts, chains and events, and answers
 * lookups on them. Parse walks each namespace, checks the shape of its lists and reads the
 * contents of eip155 only; one bad chain or account rejects the whole value. The lookups work on
 * the parsed lists, not on the JSON kept beside them, so a caller that edits the accounts list
 * changes what they report.
 */
#include "sdk/wallet/session/v2/SessionNamespaces.h"

#include <algorithm>
#include <charconv>

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

namespace {

// The digits must be used up to the last character: "137" gives 137, while "137x", "0", "-1" and
// 2147483648 (one over the 32-bit range) give none.
std::optional<int32_t> ChainNumber(std::string_view digits) {
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || value <= 0) return std::nullopt;
    return value;
}

// 42 is "0x" plus 40 digits. Upper and lower case both pass, and a mixed-case checksum is not
// verified.
bool IsAddress(std::string_view text) {
    if (text.size() != 42 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    // isxdigit is undefined for a negative char, hence the cast.
    return std::all_of(text.begin() + 2, text.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// An empty array passes, so a namespace may list nothing.
bool IsStringArray(const nlohmann::json& value) {
    return value.is_array() &&
           std::all_of(value.begin(), value.end(), [](const nlohmann::json& v) { return v.is_string(); });
}

} // namespace

std::optional<int32_t> SessionNamespaces::ChainOfCaip2(const std::string& chain) {
    if (chain.rfind("eip155:", 0) != 0) return std::nullopt;
    // 7 is the length of "eip155:".
    return ChainNumber(std::string_view(chain).substr(7));
}

std::optional<SessionAccount> SessionNamespaces::ParseAccount(const std::string& account) {
    if (account.rfind("eip155:", 0) != 0) return std::nullopt;
    // The search starts after the prefix, past its own colon. In "eip155:137:0x..." it finds
    // position 10, so the chain is the 3 characters from 7.
    const size_t colon = account.find(':', 7);
    if (colon == std::string::npos) return std::nullopt;
    std::optional<int32_t> chain = ChainNumber(std::string_view(account).substr(7, colon - 7));
    const std::string_view address = std::string_view(account).substr(colon + 1);
    if (!chain || !IsAddress(address)) return std::nullopt;
    return SessionAccount{*chain, std::string(address)};
}

std::optional<SessionNamespaces> SessionNamespaces::Parse(const nlohmann::json& value, std::string* error) {
    // The reason is written without a null check, so callers must pass a valid error pointer.
    const auto fail = [error](std::string why) {
        *error = std::move(why);
        return std::nullopt;
    };
    if (!value.is_object()) return fail("the namespaces are not an object");
    SessionNamespaces parsed;
    parsed.value = value;
    for (const auto& [name, space] : value.items()) {
        if (!space.is_object()) return fail("namespace " + name + " is not an object");
        for (const char* member : {"chains", "accounts", "methods", "events"}) {
            // A missing list is fine, a malformed one is not. The get<std::string>() calls below
            // would throw on an entry of another type, so this check has to come first.
            if (space.contains(member) && !IsStringArray(space[member])) {
                return fail("namespace " + name + ": " + member + " is not a list of texts");
            }
        }
        if (name != "eip155") continue; // other namespaces are kept but not read
        for (const auto& chain : space.value("chains", nlohmann::json::array())) {
            std::optional<int32_t> id = ChainOfCaip2(chain.get<std::string>());
            if (!id) return fail("a chain is not CAIP-2");
            parsed.chains.push_back(*id);
        }
        for (const auto& account : space.value("accounts", nlohmann::json::array())) {
            std::optional<SessionAccount> parsedAccount = ParseAccount(account.get<std::string>());
            if (!parsedAccount) return fail("an account is not CAIP-10 with a 0x address of 40 hex digits");
            parsed.accounts.push_back(*parsedAccount);
            // An account also names its chain, so chains can hold repeats; HasChain only asks for
            // membership.
            parsed.chains.push_back(parsedAccount->chainId);
        }
        for (const auto& event : space.value("events", nlohmann::json::array()))
            parsed.events.push_back(event.get<std::string>());
    }
    if (parsed.accounts.empty()) return fail("the namespaces carry no eip155 account");
    return parsed;
}

bool SessionNamespaces::HasChain(int32_t chainId) const {
    return std::find(chains.begin(), chains.end(), chainId) != chains.end();
}

bool SessionNamespaces::HasEvent(const std::string& name) const {
    return std::find(events.begin(), events.end(), name) != events.end();
}

std::vector<std::string> SessionNamespaces::AddressesFor(int32_t chainId) const {
    std::vector<std::string> addresses;
    // Decides between the two modes: with accounts on 1 and 137, asking for 137 filters to that
    // chain, while asking for 10 matches none and lists the addresses of both.
    const bool any = std::any_of(accounts.begin(), accounts.end(),
                                 [chainId](const SessionAccount& a) { return a.chainId == chainId; });
    for (const SessionAccount& account : accounts) {
        if (any && account.chainId != chainId) continue;
        if (std::find(addresses.begin(), addresses.end(), account.address) == addresses.end()) {
            addresses.push_back(account.address);
        }
    }
    return addresses;
}

// Zero means there is no account at all, since a parsed chain id is above zero.
int32_t SessionNamespaces::ChainFor(int32_t preferred) const {
    for (const SessionAccount& account : accounts) {
        if (account.chainId == preferred) return preferred;
    }
    return accounts.empty() ? 0 : accounts.front().chainId;
}

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
