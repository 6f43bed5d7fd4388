#pragma once

#include <cstdint>
#include <stop_token>

namespace Solvo::Platform::Thrift::Transport {

// Abstract byte transport. Operations run to completion on the caller's thread and take the
// caller's stop token; the "Async" names are kept from the service model.
class TTransport {
public:
    virtual ~TTransport() = default;

    virtual bool IsOpen() const = 0;
    virtual void OpenAsync(const std::stop_token& token) = 0;
    // Reads up to length bytes into buffer + offset; returns the count, 0 at the end of the data.
    virtual int32_t ReadAsync(uint8_t* buffer, int32_t offset, int32_t length, const std::stop_token& token) = 0;
    // Reads exactly length bytes or fails with EndOfFile.
    virtual int32_t ReadAllAsync(uint8_t* buffer, int32_t offset, int32_t length, const std::stop_token& token);
    virtual void WriteAsync(const uint8_t* buffer, int32_t offset, int32_t length, const std::stop_token& token) = 0;
    virtual void FlushAsync(const std::stop_token& token) = 0;

    // Bytes still readable from the current input, or -1 when the transport cannot tell. Readers use
    // it to refuse lengths and counts that the data cannot hold before allocating for them.
    virtual int64_t BytesRemaining() const { return -1; }

protected:
    // The short-read failure, shared with overrides of ReadAllAsync.
    static void ThrowEndOfFile();
};

} // namespace Solvo::Platform::Thrift::Transport
