#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/rpc/TProtocol.h"

namespace Solvo::Platform::VQClient {

// Remaining reward window of one NFT.
// Setting a field sets its presence flag; only flagged fields with a value travel.
class RewardingWindow {
public:
    struct Isset {
        bool nftID = false;
        bool secs = false;
        bool operator==(const Isset&) const = default;
    };

    Isset isset;

    const std::string& NftID() const;
    void SetNftID(std::optional<std::string> value);
    int64_t Secs() const { return _secs; }
    void SetSecs(int64_t value) {
        _secs = value;
        isset.secs = true;
    }

    void ReadAsync(Thrift::Protocol::TProtocol& iprot, const std::stop_token& token);
    void WriteAsync(Thrift::Protocol::TProtocol& oprot, const std::stop_token& token) const;
    std::string ToString() const;
    bool operator==(const RewardingWindow& other) const;

private:
    std::optional<std::string> _nftID;
    int64_t _secs = 0;
};

} // namespace Solvo::Platform::VQClient
