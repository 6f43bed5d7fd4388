/*
 * Moves a TokenBalance to and from a protocol, and gives its text form and equality. Each field
 * has a presence flag that reading and the setters raise; writing, text and comparison consult it.
 * Field ids and types in ReadAsync and WriteAsync must agree, because a field that arrives with
 * another type is skipped rather than converted.
 */
#include "platform/rpc/TokenBalance.h"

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

const TStruct STRUCT{"TokenBalance"};

} // namespace

// Returns a reference, so an absent value needs a lasting empty string to refer to; absent and
// empty look the same here.
const std::string& TokenBalance::NftID() const { return _nftID ? *_nftID : RecordIO::EmptyText(); }

// Raises the flag even for nullopt. Such a field is not written, yet it still counts in
// comparisons.
void TokenBalance::SetNftID(std::optional<std::string> value) {
    _nftID = std::move(value);
    isset.nftID = true;
}

const std::string& TokenBalance::Tokens() const { return _tokens ? *_tokens : RecordIO::EmptyText(); }

void TokenBalance::SetTokens(std::optional<std::string> value) {
    _tokens = std::move(value);
    isset.tokens = true;
}

// Does not clear the object first: a field missing from the input keeps its earlier value and
// flag.
void TokenBalance::ReadAsync(TProtocol& iprot, const std::stop_token& token) {
    TProtocolDepthScope depth(iprot);
    iprot.ReadStructBeginAsync(token);
    for (;;) {
        const TField field = iprot.ReadFieldBeginAsync(token);
        if (field.Type == TType::Stop) {
            break;
        }
        switch (field.ID) {
        case 1:
            if (field.Type == TType::I32) {
                // The number is cast without a range check, so a value with no enumerator is kept
                // as it came.
                _ct = static_cast<ContractType>(iprot.ReadI32Async(token));
                isset.ct = true;
            } else {
                // The value must still be consumed, or the next field header would be read from
                // the middle of it.
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 2:
            if (field.Type == TType::String) {
                _nftID = iprot.ReadStringAsync(token);
                isset.nftID = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 3:
            if (field.Type == TType::String) {
                _tokens = iprot.ReadStringAsync(token);
                isset.tokens = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        default:
            // Unknown ids are passed over, so a sender may add fields without breaking this
            // reader.
            TProtocolUtil::SkipAsync(iprot, field.Type, token);
            break;
        }
        iprot.ReadFieldEndAsync(token);
    }
    iprot.ReadStructEndAsync(token);
}

void TokenBalance::WriteAsync(TProtocol& oprot, const std::stop_token& token) const {
    TProtocolDepthScope depth(oprot);
    oprot.WriteStructBeginAsync(STRUCT, token);
    if (isset.ct) {
        oprot.WriteFieldBeginAsync(TField{"ct", TType::I32, 1}, token);
        oprot.WriteI32Async(static_cast<int32_t>(_ct), token);
        oprot.WriteFieldEndAsync(token);
    }
    // Needs both the flag and a value, as the flag alone may stand for nullopt.
    if (isset.nftID && _nftID) {
        oprot.WriteFieldBeginAsync(TField{"nftID", TType::String, 2}, token);
        oprot.WriteStringAsync(*_nftID, token);
        oprot.WriteFieldEndAsync(token);
    }
    if (isset.tokens && _tokens) {
        oprot.WriteFieldBeginAsync(TField{"tokens", TType::String, 3}, token);
        oprot.WriteStringAsync(*_tokens, token);
        oprot.WriteFieldEndAsync(token);
    }
    // Written even when no field was, since the reader's loop ends only at Stop.
    oprot.WriteFieldStopAsync(token);
    oprot.WriteStructEndAsync(token);
}

std::string TokenBalance::ToString() const {
    RecordIO::TextForm text("TokenBalance");
    if (isset.ct) {
        text.Add("Ct", VQClient::ToString(_ct));
    }
    if (isset.nftID && _nftID) {
        text.Add("NftID", *_nftID);
    }
    if (isset.tokens && _tokens) {
        text.Add("Tokens", *_tokens);
    }
    return text.Finish();
}

// Flags must match first, then only flagged values are compared. A record with nftID set to
// nullopt differs from one where it was never set, though both write the same bytes.
bool TokenBalance::operator==(const TokenBalance& other) const {
    if (!(isset == other.isset)) {
        return false;
    }
    return (!isset.ct || _ct == other._ct) && (!isset.nftID || _nftID == other._nftID) &&
           (!isset.tokens || _tokens == other._tokens);
}

} // namespace Solvo::Platform::VQClient
