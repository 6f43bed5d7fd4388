/*
 * Serves reads from one vector and collects writes in another, moving the inherited read and write
 * windows over them. The protocol's fast path uses the windows without calling ReadAsync or
 * WriteAsync, so a change that replaces or resizes a vector must set its window again. A flush
 * empties the output and loads the next queued reply, which lets a request and its answer run
 * without a peer.
 */
#include "platform/rpc/TMemoryTransport.h"

#include <cstring>
#include <stdexcept>

#include "platform/rpc/OperationCanceledException.h"

namespace Solvo::Platform::Thrift::Transport {

void TMemoryTransport::OpenAsync(const std::stop_token& token) {
    if (token.stop_requested()) {
        throw OperationCanceledException();
    }
}

int32_t TMemoryTransport::ReadAsync(uint8_t* buffer, int32_t offset, int32_t length, const std::stop_token& token) {
    if (token.stop_requested()) {
        throw OperationCanceledException();
    }
    if (length <= 0) {
        return 0;
    }
    const size_t left = WindowLeft();
    const size_t count = left < static_cast<size_t>(length) ? left : static_cast<size_t>(length);
    TryReadBuffered(buffer + offset, count);
    return static_cast<int32_t>(count);
}

int32_t TMemoryTransport::ReadAllAsync(uint8_t* buffer, int32_t offset, int32_t length, const std::stop_token& token) {
    if (token.stop_requested()) {
        throw OperationCanceledException();
    }
    if (buffer == nullptr) {
        throw std::invalid_argument("buffer");
    }
    if (length <= 0) {
        return 0;
    }
    if (!TryReadBuffered(buffer + offset, static_cast<size_t>(length))) {
        // A short read uses up what was left, so later reads find no input.
        SetReadWindow(_windowEnd, 0);
        ThrowEndOfFile();
    }
    return length;
}

void TMemoryTransport::WriteAsync(const uint8_t* buffer, int32_t offset, int32_t length, const std::stop_token& token) {
    if (token.stop_requested()) {
        throw OperationCanceledException();
    }
    if (length <= 0) {
        return;
    }
    if (!TryWriteBuffered(buffer + offset, static_cast<size_t>(length))) {
        const size_t used = OutputSize();
        size_t capacity = _output.size() < 256 ? 256 : _output.size() * 2;
        // Capacity doubles until the free part fits: 250 used of 256 with 600 to write goes to
        // 512, which leaves 262, then to 1024.
        while (capacity - used < static_cast<size_t>(length)) {
            capacity *= 2;
        }
        _output.resize(capacity);
        // The resize may move the storage, so the window is rebuilt at the same used offset before
        // the retry.
        SetWriteWindow(_output.data() + used, _output.data() + _output.size());
        TryWriteBuffered(buffer + offset, static_cast<size_t>(length));
    }
}

void TMemoryTransport::FlushAsync(const std::stop_token& token) {
    if (token.stop_requested()) {
        throw OperationCanceledException();
    }
    if (_recordFlushes) {
        _flushed.push_back(Output());
    }
    ResetOutput();
    // With no reply queued, the current input and its read position stay as they are.
    if (!_replies.empty()) {
        SetInput(std::move(_replies.front()));
        _replies.pop_front();
    }
}

void TMemoryTransport::SetInput(std::vector<uint8_t> input) {
    _input = std::move(input);
    SetReadWindow(_input.data(), _input.size());
}

void TMemoryTransport::Loopback() {
    // Taken before the swap, because OutputSize measures the cursor against _output's storage. It
    // also bounds the read window, since the vector may be longer than its written part.
    const size_t used = OutputSize();
    _input.swap(_output);
    SetReadWindow(_input.data(), used);
    ResetOutput();
}

std::vector<uint8_t> TMemoryTransport::Output() const {
    return std::vector<uint8_t>(_output.data(), _output.data() + OutputSize());
}

void TMemoryTransport::ResetOutput() { SetWriteWindow(_output.data(), _output.data() + _output.size()); }

void TMemoryTransport::Clear() {
    _input.clear();
    SetReadWindow(_input.data(), 0);
    ResetOutput();
    _replies.clear();
    _flushed.clear();
}

} // namespace Solvo::Platform::Thrift::Transport
