/*
 * Makes one type serve both as a Thrift record and as a throwable exception. The Fields() table
 * ties each wire number and name to a member and its presence flag, and the Record base works from
 * that table. The exception side draws its text from the same record.
 */
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/rpc/Record.h"
#include "platform/rpc/ServiceEnums.h"
#include "platform/rpc/TException.h"

namespace Solvo::Platform::VQClient {

// The backend's error answer; raised by the client as an exception.
// Setting a field sets its presence flag; only flagged fields with a value travel.
class ServiceError : public Thrift::TException, public Record<ServiceError> {
public:
    struct Isset {
        bool code = false;
        bool msg = false;
        bool params = false;
        bool operator==(const Isset&) const = default;
    };

    Isset isset;

    ErrorCode Code() const { return _code; }
    void SetCode(ErrorCode value) { Assign(_code, isset.code, value); }
    const std::string& Msg() const { return ValueOf(_msg); }
    void SetMsg(std::optional<std::string> value) { Assign(_msg, isset.msg, std::move(value)); }
    const std::map<std::string, std::string>& Params() const { return ValueOf(_params); }
    void SetParams(std::optional<std::map<std::string, std::string>> value) {
        Assign(_params, isset.params, std::move(value));
    }

    // The record's text form, which is also what().
    std::string ToString() const override { return Record::ToString(); }
    const char* TypeName() const override { return "Solvo.Platform.VQClient.ServiceError"; }
    const char* what() const noexcept override;

private:
    // Lets the base reach the private Fields() and, through it, the private members.
    friend class Record<ServiceError>;
    static constexpr auto Fields() {
        using enum Thrift::Protocol::TType;
        return Schema{"ServiceError", Field<I32>(1, "code", &ServiceError::_code, &Isset::code),
                      Field<String>(2, "msg", &ServiceError::_msg, &Isset::msg),
                      Field<Map>(3, "params", &ServiceError::_params, &Isset::params)};
    }

    // Starts at 0, which no enumerator has, so check isset.code before relying on it.
    ErrorCode _code{};
    std::optional<std::string> _msg;
    std::optional<std::map<std::string, std::string>> _params;
    // Owns the characters what() returns, and is mutable because what() is const. The next what()
    // call rewrites it, so an earlier pointer may no longer hold.
    mutable std::string _what;
};

} // namespace Solvo::Platform::VQClient
