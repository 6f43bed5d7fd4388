#pragma once

#include <exception>
#include <string>

namespace Solvo::Platform::Thrift {

// Base of every failure the wire layers raise; carries a message and an optional inner cause.
class TException : public std::exception {
public:
    TException() = default;
    explicit TException(std::string message, std::exception_ptr inner = nullptr)
        : _message(std::move(message)),
          _inner(std::move(inner)) {}

    const std::string& Message() const { return _message; }
    std::exception_ptr InnerException() const { return _inner; }
    const char* what() const noexcept override { return _message.c_str(); }
    // Text for logs: the dotted class name and the message; records that are exceptions print their fields.
    virtual std::string ToString() const {
        std::string text = TypeName();
        if (!_message.empty()) {
            text += ": ";
            text += _message;
        }
        return text;
    }
    virtual const char* TypeName() const { return "Solvo.Platform.Thrift.TException"; }

private:
    std::string _message;
    std::exception_ptr _inner;
};

} // namespace Solvo::Platform::Thrift
