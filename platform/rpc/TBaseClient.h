#pragma once

#include <cstdint>
#include <memory>
#include <stop_token>

#include "platform/rpc/TProtocol.h"

namespace Solvo::Platform::Thrift {

// Base of service clients: the two protocols (the same one may serve both ways) and the sequence counter.
class TBaseClient {
public:
    TBaseClient(std::shared_ptr<Protocol::TProtocol> inputProtocol,
                std::shared_ptr<Protocol::TProtocol> outputProtocol);
    virtual ~TBaseClient() = default;
    TBaseClient(const TBaseClient&) = delete;
    TBaseClient& operator=(const TBaseClient&) = delete;

    Protocol::TProtocol& InputProtocol() const { return *_inputProtocol; }
    Protocol::TProtocol& OutputProtocol() const { return *_outputProtocol; }

    // Each read takes the next id: 1 for a new client's first call, then 2, 3, ...
    int32_t SeqId() {
        _seqId = static_cast<int32_t>(static_cast<uint32_t>(_seqId) + 1u); // wraps instead of overflowing
        return _seqId;
    }
    void OpenTransportAsync(const std::stop_token& token);

private:
    std::shared_ptr<Protocol::TProtocol> _inputProtocol;
    std::shared_ptr<Protocol::TProtocol> _outputProtocol;
    int32_t _seqId = 0;
};

} // namespace Solvo::Platform::Thrift
