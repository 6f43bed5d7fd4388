/*
 * Turns the partial reads of a transport into one exact read: ReadAllAsync keeps calling the
 * virtual ReadAsync until the length is filled or the data ends.
 */
#include "platform/rpc/TTransport.h"

#include <stdexcept>

#include "platform/rpc/OperationCanceledException.h"
#include "platform/rpc/TTransportException.h"

namespace Solvo::Platform::Thrift::Transport {

int32_t TTransport::ReadAllAsync(uint8_t* buffer, int32_t offset, int32_t length, const std::stop_token& token) {
    if (token.stop_requested()) {
        throw OperationCanceledException();
    }
    // Tested before the length, so a null buffer throws even when nothing is asked for.
    if (buffer == nullptr) {
        throw std::invalid_argument("buffer");
    }
    if (length <= 0) {
        return 0;
    }
    int32_t total = 0;
    // For length 10, a first read of 4 leads to a second at offset + 4 asking for 6. A count of
    // zero or less ends the loop by throwing, as it would otherwise never finish.
    while (total < length) {
        const int32_t got = ReadAsync(buffer, offset + total, length - total, token);
        if (got <= 0) {
            ThrowEndOfFile();
        }
        total += got;
    }
    return total;
}

void TTransport::ThrowEndOfFile() {
    throw TTransportException(TTransportException::ExceptionType::EndOfFile, "Cannot read, Remote side has closed");
}

} // namespace Solvo::Platform::Thrift::Transport
