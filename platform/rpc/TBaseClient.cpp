/*
 * Sets up the protocol pair a service client talks through and opens the transports under it,
 * skipping one that is already open.
 */
#include "platform/rpc/TBaseClient.h"

#include <stdexcept>

namespace Solvo::Platform::Thrift {

TBaseClient::TBaseClient(std::shared_ptr<Protocol::TProtocol> inputProtocol,
                         std::shared_ptr<Protocol::TProtocol> outputProtocol)
    : _inputProtocol(std::move(inputProtocol)),
      _outputProtocol(std::move(outputProtocol)) {
    if (!_inputProtocol) {
        throw std::invalid_argument("inputProtocol");
    }
    if (!_outputProtocol) {
        throw std::invalid_argument("outputProtocol");
    }
}

void TBaseClient::OpenTransportAsync(const std::stop_token& token) {
    if (!_inputProtocol->Transport().IsOpen()) {
        _inputProtocol->Transport().OpenAsync(token);
    }
    // The state is queried again after the first open, so a transport shared by both protocols is
    // opened once if it then reports open.
    if (!_outputProtocol->Transport().IsOpen()) {
        _outputProtocol->Transport().OpenAsync(token);
    }
}

} // namespace Solvo::Platform::Thrift
