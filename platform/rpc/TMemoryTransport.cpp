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
    const size_t left = _input.size() - _readPos;
    const size_t count = left < static_cast<size_t>(length) ? left : static_cast<size_t>(length);
    if (count > 0) {
        std::memcpy(buffer + offset, _input.data() + _readPos, count);
        _readPos += count;
    }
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
    if (_input.size() - _readPos < static_cast<size_t>(length)) {
        _readPos = _input.size();
        ThrowEndOfFile();
    }
    std::memcpy(buffer + offset, _input.data() + _readPos, static_cast<size_t>(length));
    _readPos += static_cast<size_t>(length);
    return length;
}

void TMemoryTransport::WriteAsync(const uint8_t* buffer, int32_t offset, int32_t length, const std::stop_token& token) {
    if (token.stop_requested()) {
        throw OperationCanceledException();
    }
    ++_writeCalls;
    if (length > 0) {
        _output.insert(_output.end(), buffer + offset, buffer + offset + length);
    }
}

void TMemoryTransport::FlushAsync(const std::stop_token& token) {
    if (token.stop_requested()) {
        throw OperationCanceledException();
    }
    _flushed.push_back(std::move(_output));
    _output.clear();
    if (!_replies.empty()) {
        SetInput(std::move(_replies.front()));
        _replies.pop_front();
    }
}

void TMemoryTransport::SetInput(std::vector<uint8_t> input) {
    _input = std::move(input);
    _readPos = 0;
}

void TMemoryTransport::Loopback() {
    SetInput(std::move(_output));
    _output.clear();
}

void TMemoryTransport::Clear() {
    _input.clear();
    _readPos = 0;
    _output.clear();
    _replies.clear();
    _flushed.clear();
    _writeCalls = 0;
}

} // namespace Solvo::Platform::Thrift::Transport
