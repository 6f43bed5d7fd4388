#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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

    // Readers' fast path: copies length bytes straight from input held in memory, without a virtual call.
    // False when the input is not held that way or has fewer bytes left; the caller then uses ReadAllAsync.
    bool TryReadBuffered(uint8_t* out, size_t length) {
        if (static_cast<size_t>(_windowEnd - _windowCursor) < length) {
            return false;
        }
        std::memcpy(out, _windowCursor, length);
        _windowCursor += length;
        return true;
    }

    // Readers' path without a copy: the next length bytes of input held in memory, consumed; they stay valid
    // until the input changes. Null when the input is not held that way or has fewer bytes left.
    const uint8_t* TryBorrowBuffered(size_t length) {
        if (static_cast<size_t>(_windowEnd - _windowCursor) < length) {
            return nullptr;
        }
        const uint8_t* bytes = _windowCursor;
        _windowCursor += length;
        return bytes;
    }

    // Writers' path without a copy: room for the next length bytes in an output buffer held in memory, taken;
    // the caller fills it at once. Null when the transport has no such buffer or it is full.
    uint8_t* TryReserveBuffered(size_t length) {
        if (static_cast<size_t>(_writeEnd - _writeCursor) < length) {
            return nullptr;
        }
        uint8_t* room = _writeCursor;
        _writeCursor += length;
        return room;
    }

    // Writers' fast path: appends to an output buffer held in memory while it has room. False when the
    // transport has no such buffer or it is full; the caller then uses WriteAsync.
    bool TryWriteBuffered(const uint8_t* data, size_t length) {
        if (static_cast<size_t>(_writeEnd - _writeCursor) < length) {
            return false;
        }
        std::memcpy(_writeCursor, data, length);
        _writeCursor += length;
        return true;
    }

protected:
    void SetWriteWindow(uint8_t* cursor, uint8_t* end) {
        _writeCursor = cursor;
        _writeEnd = end;
    }
    uint8_t* _writeCursor = nullptr;
    uint8_t* _writeEnd = nullptr;

    // Transports that hold their whole input in memory read through this window, so the fast path above
    // and their own reads share one position.
    void SetReadWindow(const uint8_t* begin, size_t size) {
        _windowCursor = begin;
        _windowEnd = begin + size;
    }
    size_t WindowLeft() const { return static_cast<size_t>(_windowEnd - _windowCursor); }
    const uint8_t* _windowCursor = nullptr;
    const uint8_t* _windowEnd = nullptr;

    // The short-read failure, shared with overrides of ReadAllAsync.
    static void ThrowEndOfFile();
};

} // namespace Solvo::Platform::Thrift::Transport
