#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/rpc/TTransport.h"

namespace Solvo::Platform::Thrift::Transport {

// A transport over memory, for tests, fuzzing and benchmarks. Writes collect in an output buffer; a flush
// hands the collected bytes to FlushedRequests() and, if a reply was queued, makes it the readable input.
class TMemoryTransport : public TTransport {
public:
    TMemoryTransport() = default;
    explicit TMemoryTransport(std::vector<uint8_t> input) : _input(std::move(input)) {}

    bool IsOpen() const override { return true; }
    void OpenAsync(const std::stop_token& token) override;
    int32_t ReadAsync(uint8_t* buffer, int32_t offset, int32_t length, const std::stop_token& token) override;
    int32_t ReadAllAsync(uint8_t* buffer, int32_t offset, int32_t length, const std::stop_token& token) override;
    void WriteAsync(const uint8_t* buffer, int32_t offset, int32_t length, const std::stop_token& token) override;
    void FlushAsync(const std::stop_token& token) override;
    int64_t BytesRemaining() const override { return static_cast<int64_t>(_input.size() - _readPos); }

    // Replaces the readable input and rewinds it.
    void SetInput(std::vector<uint8_t> input);
    void QueueReply(std::vector<uint8_t> reply) { _replies.push_back(std::move(reply)); }
    // Moves the written bytes to the input, as a loopback: what was written can be read back.
    void Loopback();
    void Clear();

    const std::vector<uint8_t>& Output() const { return _output; }
    const std::vector<std::vector<uint8_t>>& FlushedRequests() const { return _flushed; }
    size_t ReadPosition() const { return _readPos; }
    int WriteCalls() const { return _writeCalls; }

private:
    std::vector<uint8_t> _input;
    size_t _readPos = 0;
    std::vector<uint8_t> _output;
    std::deque<std::vector<uint8_t>> _replies;
    std::vector<std::vector<uint8_t>> _flushed;
    int _writeCalls = 0;
};

} // namespace Solvo::Platform::Thrift::Transport
