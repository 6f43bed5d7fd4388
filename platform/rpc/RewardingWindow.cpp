/*
 * Reads, writes, prints and compares a record of two optional fields, a string numbered 1 and a
 * 64-bit integer numbered 2. The isset flags tie the methods together: setting or reading a field
 * raises its flag, and the writer, the text form and the comparison consult the flags before they
 * look at a value.
 */
#include "platform/rpc/RewardingWindow.h"

#include "platform/rpc/RecordIO.h"
#include "platform/rpc/TProtocolUtil.h"

namespace Solvo::Platform::VQClient {

using Thrift::Protocol::TField;
using Thrift::Protocol::TProtocol;
using Thrift::Protocol::TProtocolDepthScope;
using Thrift::Protocol::TStruct;
using Thrift::Protocol::TType;
using Thrift::Protocol::Utilities::TProtocolUtil;

namespace {

const TStruct STRUCT{"RewardingWindow"};

} // namespace

const std::string& RewardingWindow::NftID() const { return _nftID ? *_nftID : RecordIO::EmptyText(); }

void RewardingWindow::SetNftID(std::optional<std::string> value) {
    _nftID = std::move(value);
    isset.nftID = true;
}

// Fields that do not arrive keep their earlier value and flag, so read into a fresh object to get
// just what was sent.
void RewardingWindow::ReadAsync(TProtocol& iprot, const std::stop_token& token) {
    TProtocolDepthScope depth(iprot);
    iprot.ReadStructBeginAsync(token);
    for (;;) {
        const TField field = iprot.ReadFieldBeginAsync(token);
        if (field.Type == TType::Stop) {
            break;
        }
        switch (field.ID) {
        case 1:
            if (field.Type == TType::String) {
                _nftID = iprot.ReadStringAsync(token);
                isset.nftID = true;
            } else {
                // A known number with another type is skipped by its wire type, so the next field
                // starts at the right place and the flag stays as it was.
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 2:
            if (field.Type == TType::I64) {
                _secs = iprot.ReadI64Async(token);
                isset.secs = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        default:
            TProtocolUtil::SkipAsync(iprot, field.Type, token);
            break;
        }
        iprot.ReadFieldEndAsync(token);
    }
    iprot.ReadStructEndAsync(token);
}

void RewardingWindow::WriteAsync(TProtocol& oprot, const std::stop_token& token) const {
    TProtocolDepthScope depth(oprot);
    oprot.WriteStructBeginAsync(STRUCT, token);
    // A string set to nullopt has its flag raised but nothing to send, hence both tests.
    if (isset.nftID && _nftID) {
        oprot.WriteFieldBeginAsync(TField{"nftID", TType::String, 1}, token);
        oprot.WriteStringAsync(*_nftID, token);
        oprot.WriteFieldEndAsync(token);
    }
    if (isset.secs) {
        oprot.WriteFieldBeginAsync(TField{"secs", TType::I64, 2}, token);
        oprot.WriteI64Async(_secs, token);
        oprot.WriteFieldEndAsync(token);
    }
    oprot.WriteFieldStopAsync(token);
    oprot.WriteStructEndAsync(token);
}

std::string RewardingWindow::ToString() const {
    RecordIO::TextForm text("RewardingWindow");
    if (isset.nftID && _nftID) {
        text.Add("NftID", *_nftID);
    }
    if (isset.secs) {
        text.Add("Secs", std::to_string(_secs));
    }
    return text.Finish();
}

bool RewardingWindow::operator==(const RewardingWindow& other) const {
    if (!(isset == other.isset)) {
        return false;
    }
    // The flags are equal by now, so testing this side's is enough. Values without a flag are
    // ignored.
    return (!isset.nftID || _nftID == other._nftID) && (!isset.secs || _secs == other._secs);
}

} // namespace Solvo::Platform::VQClient
