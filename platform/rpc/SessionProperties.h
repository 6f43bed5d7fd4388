#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/rpc/ServiceEnums.h"
#include "platform/rpc/TProtocol.h"

namespace Solvo::Platform::VQClient {

// Device and app description sent with the login request.
// Setting a field sets its presence flag; only flagged fields with a value travel.
class SessionProperties {
public:
    struct Isset {
        bool os = false;
        bool idfa = false;
        bool sdkVersion = false;
        bool appVersion = false;
        bool bundleID = false;
        bool build = false;
        bool installTime = false;
        bool deviceModel = false;
        bool osVersion = false;
        bool operator==(const Isset&) const = default;
    };

    Isset isset;

    OS Os() const { return _os; }
    void SetOs(OS value) {
        _os = value;
        isset.os = true;
    }
    const std::string& Idfa() const;
    void SetIdfa(std::optional<std::string> value);
    const std::string& SdkVersion() const;
    void SetSdkVersion(std::optional<std::string> value);
    const std::string& AppVersion() const;
    void SetAppVersion(std::optional<std::string> value);
    const std::string& BundleID() const;
    void SetBundleID(std::optional<std::string> value);
    int32_t Build() const { return _build; }
    void SetBuild(int32_t value) {
        _build = value;
        isset.build = true;
    }
    int64_t InstallTime() const { return _installTime; }
    void SetInstallTime(int64_t value) {
        _installTime = value;
        isset.installTime = true;
    }
    const std::string& DeviceModel() const;
    void SetDeviceModel(std::optional<std::string> value);
    const std::string& OsVersion() const;
    void SetOsVersion(std::optional<std::string> value);

    void ReadAsync(Thrift::Protocol::TProtocol& iprot, const std::stop_token& token);
    void WriteAsync(Thrift::Protocol::TProtocol& oprot, const std::stop_token& token) const;
    std::string ToString() const;
    bool operator==(const SessionProperties& other) const;

private:
    OS _os{};
    std::optional<std::string> _idfa;
    std::optional<std::string> _sdkVersion;
    std::optional<std::string> _appVersion;
    std::optional<std::string> _bundleID;
    int32_t _build = 0;
    int64_t _installTime = 0;
    std::optional<std::string> _deviceModel;
    std::optional<std::string> _osVersion;
};

} // namespace Solvo::Platform::VQClient
