#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/rpc/ServiceEnums.h"
#include "platform/rpc/TProtocol.h"

namespace Solvo::Platform::VQClient {

// Token balance of one NFT, as decimal text.
// Setting a field sets its presence flag; only flagged fields with a value travel.
class TokenBalance {
public:
    struct Isset {
        bool ct = false;
        bool nftID = false;
        bool tokens = false;
        bool operator==(const Isset&) const = default;
    };

    Isset isset;

    ContractType Ct() const { return _ct; }
    void SetCt(ContractType value) {
        _ct = value;
        isset.ct = true;
    }
    const std::string& NftID() const;
    void SetNftID(std::optional<std::string> value);
    const std::string& Tokens() const;
    void SetTokens(std::optional<std::string> value);

    void ReadAsync(Thrift::Protocol::TProtocol& iprot, const std::stop_token& token);
    void WriteAsync(Thrift::Protocol::TProtocol& oprot, const std::stop_token& token) const;
    std::string ToString() const;
    bool operator==(const TokenBalance& other) const;

private:
    ContractType _ct{};
    std::optional<std::string> _nftID;
    std::optional<std::string> _tokens;
};

} // namespace Solvo::Platform::VQClient
