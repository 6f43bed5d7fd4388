#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/rpc/Record.h"

namespace Solvo::Platform::VQClient {

// Remaining reward window of one NFT.
// Setting a field sets its presence flag; only flagged fields with a value travel.
class RewardingWindow : public Record<RewardingWindow> {
public:
    struct Isset {
        bool nftID = false;
        bool secs = false;
        bool operator==(const Isset&) const = default;
    };

    Isset isset;

    const std::string& NftID() const { return ValueOf(_nftID); }
    void SetNftID(std::optional<std::string> value) { Assign(_nftID, isset.nftID, std::move(value)); }
    int64_t Secs() const { return _secs; }
    void SetSecs(int64_t value) { Assign(_secs, isset.secs, value); }

private:
    friend class Record<RewardingWindow>;
    static constexpr auto Fields() {
        using enum Thrift::Protocol::TType;
        return Schema{"RewardingWindow", Field<String>(1, "nftID", &RewardingWindow::_nftID, &Isset::nftID),
                      Field<I64>(2, "secs", &RewardingWindow::_secs, &Isset::secs)};
    }

    std::optional<std::string> _nftID;
    int64_t _secs = 0;
};

} // namespace Solvo::Platform::VQClient
