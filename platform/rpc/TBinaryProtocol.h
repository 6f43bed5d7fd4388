#pragma once

#include "platform/rpc/TProtocol.h"

namespace Solvo::Platform::Thrift::Protocol {

// The binary protocol. Received values are decoded straight from input the transport holds in memory (one copy
// of a string's bytes, into the result); from other transports fixed-width values and string bodies of up to 128
// bytes go through the scratch buffer, so they allocate nothing but the result. Outgoing text is written straight
// from the caller's string. Lengths and
// counts beyond what the transport still holds fail as a short read before anything is allocated for them.
class TBinaryProtocol final : public TProtocol {
public:
    static constexpr uint32_t VERSION_MASK = 0xffff0000u;
    static constexpr uint32_t VERSION_1 = 0x80010000u;
    static constexpr int32_t SCRATCH_SIZE = 128;

    static const TStruct AnonymousStruct;
    static const TField StopField;

    explicit TBinaryProtocol(std::unique_ptr<TTransport> transport)
        : TBinaryProtocol(std::move(transport), false, true) {}
    TBinaryProtocol(std::unique_ptr<TTransport> transport, bool strictRead, bool strictWrite);

    bool StrictRead() const { return _strictRead; }
    bool StrictWrite() const { return _strictWrite; }
    const uint8_t* PreAllocatedBuffer() const { return _preAllocatedBuffer; }

    void WriteMessageBeginAsync(const TMessage& message, const std::stop_token& token) override;
    void WriteMessageEndAsync(const std::stop_token& token) override;
    void WriteStructBeginAsync(const TStruct& value, const std::stop_token& token) override;
    void WriteStructEndAsync(const std::stop_token& token) override;
    void WriteFieldBeginAsync(const TField& field, const std::stop_token& token) override;
    void WriteFieldEndAsync(const std::stop_token& token) override;
    void WriteFieldStopAsync(const std::stop_token& token) override;
    void WriteMapBeginAsync(const TMap& map, const std::stop_token& token) override;
    void WriteMapEndAsync(const std::stop_token& token) override;
    void WriteListBeginAsync(const TList& list, const std::stop_token& token) override;
    void WriteListEndAsync(const std::stop_token& token) override;
    void WriteBoolAsync(bool value, const std::stop_token& token) override;
    void WriteByteAsync(int8_t value, const std::stop_token& token) override;
    void WriteI16Async(int16_t value, const std::stop_token& token) override;
    void WriteI32Async(int32_t value, const std::stop_token& token) override;
    void WriteI64Async(int64_t value, const std::stop_token& token) override;
    void WriteStringAsync(const std::string& value, const std::stop_token& token) override;
    void WriteBinaryAsync(std::span<const uint8_t> bytes, const std::stop_token& token) override;

    TMessage ReadMessageBeginAsync(const std::stop_token& token) override;
    void ReadMessageEndAsync(const std::stop_token& token) override;
    TStruct ReadStructBeginAsync(const std::stop_token& token) override;
    void ReadStructEndAsync(const std::stop_token& token) override;
    TField ReadFieldBeginAsync(const std::stop_token& token) override;
    void ReadFieldEndAsync(const std::stop_token& token) override;
    TMap ReadMapBeginAsync(const std::stop_token& token) override;
    void ReadMapEndAsync(const std::stop_token& token) override;
    TList ReadListBeginAsync(const std::stop_token& token) override;
    void ReadListEndAsync(const std::stop_token& token) override;
    TSet ReadSetBeginAsync(const std::stop_token& token) override;
    void ReadSetEndAsync(const std::stop_token& token) override;
    bool ReadBoolAsync(const std::stop_token& token) override;
    int8_t ReadByteAsync(const std::stop_token& token) override;
    int16_t ReadI16Async(const std::stop_token& token) override;
    int32_t ReadI32Async(const std::stop_token& token) override;
    int64_t ReadI64Async(const std::stop_token& token) override;
    double ReadDoubleAsync(const std::stop_token& token) override;
    std::string ReadStringAsync(const std::stop_token& token) override;
    std::vector<uint8_t> ReadBinaryAsync(const std::stop_token& token) override;

private:
    void Put(const uint8_t* bytes, int32_t count, const std::stop_token& token) {
        if (!Trans->TryWriteBuffered(bytes, static_cast<size_t>(count))) {
            Trans->WriteAsync(bytes, 0, count, token);
        }
    }
    // Where a fixed-width value of count bytes is encoded: straight into the transport's output buffer when it
    // has room, else into the scratch buffer, which Send then hands over in one transport write.
    uint8_t* Out(int32_t count) {
        if (uint8_t* room = Trans->TryReserveBuffered(static_cast<size_t>(count))) {
            return room;
        }
        return _preAllocatedBuffer;
    }
    void Send(const uint8_t* out, int32_t count, const std::stop_token& token) {
        if (out == _preAllocatedBuffer) {
            Trans->WriteAsync(_preAllocatedBuffer, 0, count, token);
        }
    }
    void ReadScratch(int32_t count, const std::stop_token& token) {
        if (!Trans->TryReadBuffered(_preAllocatedBuffer, static_cast<size_t>(count))) {
            Trans->ReadAllAsync(_preAllocatedBuffer, 0, count, token);
        }
    }
    // The next count bytes: straight from input held in memory, else read into the scratch buffer.
    const uint8_t* ReadFixed(int32_t count, const std::stop_token& token) {
        if (const uint8_t* bytes = Trans->TryBorrowBuffered(static_cast<size_t>(count))) {
            return bytes;
        }
        ReadScratch(count, token);
        return _preAllocatedBuffer;
    }
    // Fails as a short read when size bytes (or elements) cannot be in what is left of the input.
    void RequireAvailable(int64_t size) const;
    std::string ReadStringBody(int32_t size, const std::stop_token& token);
    static void ThrowIfCanceled(const std::stop_token& token);

    bool _strictRead;
    bool _strictWrite;
    uint8_t _preAllocatedBuffer[SCRATCH_SIZE] = {};
};

} // namespace Solvo::Platform::Thrift::Protocol
