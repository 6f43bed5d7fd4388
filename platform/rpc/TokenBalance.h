/*
 * Holds the balance record as private values, each paired with a presence flag, and describes them
 * in a table for the Record base. The table ties a wire id and type to a value member and its
 * flag, so a new field needs all of these together.
 */
#pragma once

#include <optional>
#include <string>

#include "platform/rpc/Record.h"
#include "platform/rpc/ServiceEnums.h"

namespace Solvo::Platform::VQClient {

// Token balance of one NFT, as decimal text.
// Setting a field sets its presence flag; only flagged fields with a value travel.
class TokenBalance : public Record<TokenBalance> {
public:
    // The defaulted comparison covers each flag, so a flag added here takes part in equality by
    // itself.
    struct Isset {
        bool ct = false;
        bool nftID = false;
        bool tokens = false;
        bool operator==(const Isset&) const = default;
    };

    Isset isset;

    ContractType Ct() const { return _ct; }
    void SetCt(ContractType value) { Assign(_ct, isset.ct, value); }
    const std::string& NftID() const { return ValueOf(_nftID); }
    void SetNftID(std::optional<std::string> value) { Assign(_nftID, isset.nftID, std::move(value)); }
    const std::string& Tokens() const { return ValueOf(_tokens); }
    void SetTokens(std::optional<std::string> value) { Assign(_tokens, isset.tokens, std::move(value)); }

private:
    // Fields() is private; this lets the base class reach it.
    friend class Record<TokenBalance>;
    // The ids and type codes are the wire format: changing one makes peers with the old number
    // skip or misread the field.
    static constexpr auto Fields() {
        using enum Thrift::Protocol::TType;
        return Schema{"TokenBalance", Field<I32>(1, "ct", &TokenBalance::_ct, &Isset::ct),
                      Field<String>(2, "nftID", &TokenBalance::_nftID, &Isset::nftID),
                      Field<String>(3, "tokens", &TokenBalance::_tokens, &Isset::tokens)};
    }

    // Value-initialized to zero, so Ct() is defined even before anything sets it.
    ContractType _ct{};
    std::optional<std::string> _nftID;
    std::optional<std::string> _tokens;
};

} // namespace Solvo::Platform::VQClient
