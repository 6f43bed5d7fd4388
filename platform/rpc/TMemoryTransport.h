#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/rpc/TTransport.h"

namespace Solvo::Platform::Thrift::Transport {

// A transport over memory, for tests, fuzzing and benchmarks. Writes collect in an output buffer (written
// through the protocol's fast path while it has room); a flush
// hands the collected bytes to FlushedRequests() and, if a reply was queued, makes it the readable input.
class TMemoryTransport : public TTransport {
public:
    TMemoryTransport() = default;
    explicit TMemoryTransport(std::vector<uint8_t> input) { SetInput(std::move(input)); }

    bool IsOpen() const override { return true; }
    void OpenAsync(const std::stop_token& token) override;
    int32_t ReadAsync(uint8_t* buffer, int32_t offset, int32_t length, const std::stop_token& token) override;
    int32_t ReadAllAsync(uint8_t* buffer, int32_t offset, int32_t length, const std::stop_token& token) override;
    void WriteAsync(const uint8_t* buffer, int32_t offset, int32_t length, const std::stop_token& token) override;
    void FlushAsync(const std::stop_token& token) override;
    int64_t BytesRemaining() const override { return static_cast<int64_t>(WindowLeft()); }

    // Replaces the readable input and rewinds it.
    void SetInput(std::vector<uint8_t> input);
    void QueueReply(std::vector<uint8_t> reply) { _replies.push_back(std::move(reply)); }
    // Makes the written bytes the input, as a loopback: what was written can be read back. Both buffers
    // keep their capacity, so a loop of write, loopback, read allocates nothing once warm.
    void Loopback();
    // Whether flushes keep a copy of each request in FlushedRequests() (on by default).
    void SetRecordFlushes(bool record) { _recordFlushes = record; }
    void Clear();

    // The bytes written since the last flush or loopback.
    std::vector<uint8_t> Output() const;
    const std::vector<std::vector<uint8_t>>& FlushedRequests() const { return _flushed; }
    size_t ReadPosition() const { return static_cast<size_t>(_windowCursor - _input.data()); }

private:
    size_t OutputSize() const { return static_cast<size_t>(_writeCursor - _output.data()); }
    void ResetOutput();

    std::vector<uint8_t> _input;
    std::vector<uint8_t> _output; // sized to its capacity; the write window marks the used part
    std::deque<std::vector<uint8_t>> _replies;
    std::vector<std::vector<uint8_t>> _flushed;
    bool _recordFlushes = true;
};

} // namespace Solvo::Platform::Thrift::Transport
