/*
 * Transport failure with a typed reason, such as the EndOfFile that a short read throws, so
 * callers can tell the cases apart without reading the message.
 */
#pragma once

#include "platform/rpc/TException.h"

namespace Solvo::Platform::Thrift::Transport {

class TTransportException : public TException {
public:
    enum class ExceptionType {
        Unknown = 0,
        NotOpen = 1,
        AlreadyOpen = 2,
        TimedOut = 3,
        EndOfFile = 4,
        Interrupted = 5,
    };

    // The inner exception is optional and is handed to the base class along with the message.
    TTransportException(ExceptionType type, std::string message, std::exception_ptr inner = nullptr)
        : TException(std::move(message), std::move(inner)),
          _type(type) {}

    ExceptionType ExType() const { return _type; }
    const char* TypeName() const override { return "Solvo.Platform.Thrift.Transport.TTransportException"; }

private:
    ExceptionType _type;
};

} // namespace Solvo::Platform::Thrift::Transport
