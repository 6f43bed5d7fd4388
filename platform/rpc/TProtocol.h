/*
 * Defines the interface through which records are written to and read from a transport, together
 * with the nesting guard that its users share. Values travel as nested begin and end calls: a
 * struct holds fields, a field holds one value, and a Stop marks the end of the fields. Readers
 * learn types and counts from what the begin calls return, so calls must follow the order of the
 * data. The nesting counter lives in the protocol object, so it spans recursive calls that share
 * one protocol, and TProtocolDepthScope keeps its steps up and down in pairs.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/rpc/TEntities.h"
#include "platform/rpc/TTransport.h"

namespace Solvo::Platform::Thrift::Protocol {

using Entities::TField;
using Entities::TList;
using Entities::TMap;
using Entities::TMessage;
using Entities::TSet;
using Entities::TStruct;
using Entities::TType;
using Transport::TTransport;

// Abstract protocol over an owned transport. One operation at a time: implementations share scratch
// state and the nesting counter between operations.
class TProtocol {
public:
    static constexpr int32_t DEFAULT_RECURSION_DEPTH = 64;

    // Takes over the transport, which then lives as long as the protocol does.
    explicit TProtocol(std::unique_ptr<TTransport> transport);
    virtual ~TProtocol() = default;
    TProtocol(const TProtocol&) = delete;
    TProtocol& operator=(const TProtocol&) = delete;

    // The reference is good only while this protocol exists, since the protocol owns the
    // transport.
    TTransport& Transport() const { return *Trans; }

    int32_t RecursionLimit() const { return _recursionLimit; }
    // Takes effect at the next increment; levels already entered are not checked again. A limit of
    // 0 refuses even the first level.
    void SetRecursionLimit(int32_t limit) { _recursionLimit = limit; }
    int32_t RecursionDepth() const { return _recursionDepth; }
    // Checks before counting, so a refused level leaves the depth unchanged. With the limit at 64,
    // a call at depth 63 goes to 64 and the next one throws.
    void IncrementRecursionDepth() {
        if (_recursionDepth >= _recursionLimit) {
            ThrowDepthLimit();
        }
        ++_recursionDepth;
    }
    // Has no lower bound check: call it once for each increment that succeeded, or the limit
    // shifts for later operations.
    void DecrementRecursionDepth() { --_recursionDepth; }

    virtual void WriteMessageBeginAsync(const TMessage& message, const std::stop_token& token) = 0;
    virtual void WriteMessageEndAsync(const std::stop_token& token) = 0;
    virtual void WriteStructBeginAsync(const TStruct& value, const std::stop_token& token) = 0;
    virtual void WriteStructEndAsync(const std::stop_token& token) = 0;
    virtual void WriteFieldBeginAsync(const TField& field, const std::stop_token& token) = 0;
    virtual void WriteFieldEndAsync(const std::stop_token& token) = 0;
    // Written once after the last field and before the struct end; a reader's field loop runs
    // until it meets this.
    virtual void WriteFieldStopAsync(const std::stop_token& token) = 0;
    virtual void WriteMapBeginAsync(const TMap& map, const std::stop_token& token) = 0;
    virtual void WriteMapEndAsync(const std::stop_token& token) = 0;
    virtual void WriteListBeginAsync(const TList& list, const std::stop_token& token) = 0;
    virtual void WriteListEndAsync(const std::stop_token& token) = 0;
    virtual void WriteBoolAsync(bool value, const std::stop_token& token) = 0;
    virtual void WriteByteAsync(int8_t value, const std::stop_token& token) = 0;
    virtual void WriteI16Async(int16_t value, const std::stop_token& token) = 0;
    virtual void WriteI32Async(int32_t value, const std::stop_token& token) = 0;
    virtual void WriteI64Async(int64_t value, const std::stop_token& token) = 0;
    // Text is already UTF-8: it goes out as binary.
    virtual void WriteStringAsync(const std::string& value, const std::stop_token& token);
    virtual void WriteBinaryAsync(std::span<const uint8_t> bytes, const std::stop_token& token) = 0;

    virtual TMessage ReadMessageBeginAsync(const std::stop_token& token) = 0;
    virtual void ReadMessageEndAsync(const std::stop_token& token) = 0;
    virtual TStruct ReadStructBeginAsync(const std::stop_token& token) = 0;
    virtual void ReadStructEndAsync(const std::stop_token& token) = 0;
    // A result whose Type is Stop means the struct has no more fields; callers then go to
    // ReadStructEndAsync without a ReadFieldEndAsync.
    virtual TField ReadFieldBeginAsync(const std::stop_token& token) = 0;
    virtual void ReadFieldEndAsync(const std::stop_token& token) = 0;
    // The result gives the key type, the value type and the number of pairs; the caller then reads
    // key and value in turn, that many times.
    virtual TMap ReadMapBeginAsync(const std::stop_token& token) = 0;
    virtual void ReadMapEndAsync(const std::stop_token& token) = 0;
    virtual TList ReadListBeginAsync(const std::stop_token& token) = 0;
    virtual void ReadListEndAsync(const std::stop_token& token) = 0;
    virtual TSet ReadSetBeginAsync(const std::stop_token& token) = 0;
    virtual void ReadSetEndAsync(const std::stop_token& token) = 0;
    virtual bool ReadBoolAsync(const std::stop_token& token) = 0;
    virtual int8_t ReadByteAsync(const std::stop_token& token) = 0;
    virtual int16_t ReadI16Async(const std::stop_token& token) = 0;
    virtual int32_t ReadI32Async(const std::stop_token& token) = 0;
    virtual int64_t ReadI64Async(const std::stop_token& token) = 0;
    virtual double ReadDoubleAsync(const std::stop_token& token) = 0;
    virtual std::string ReadStringAsync(const std::stop_token& token);
    virtual std::vector<uint8_t> ReadBinaryAsync(const std::stop_token& token) = 0;

protected:
    std::unique_ptr<TTransport> Trans;

private:
    // Does not return, so the increment after the check is reached only below the limit.
    [[noreturn]] static void ThrowDepthLimit();

    int32_t _recursionLimit = DEFAULT_RECURSION_DEPTH;
    int32_t _recursionDepth = 0;
};

// Holds one nesting level for a scope: entered on construction, left on every exit, failed or not.
class TProtocolDepthScope {
public:
    // If the increment throws, the scope was never constructed and its destructor does not run, so
    // a refused level is not counted down.
    explicit TProtocolDepthScope(TProtocol& protocol) : _protocol(protocol) { _protocol.IncrementRecursionDepth(); }
    ~TProtocolDepthScope() { _protocol.DecrementRecursionDepth(); }
    // A copy would count the same level down twice.
    TProtocolDepthScope(const TProtocolDepthScope&) = delete;
    TProtocolDepthScope& operator=(const TProtocolDepthScope&) = delete;

private:
    // Held by reference, so the protocol must outlive the scope.
    TProtocol& _protocol;
};

} // namespace Solvo::Platform::Thrift::Protocol
