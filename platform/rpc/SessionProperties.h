/*
 * Holds the device and app values that accompany a login and describes them to the Record base for
 * serialization. A value consists of a private member, a presence flag in isset, a getter and
 * setter, and an entry in Fields() that ties member, flag, wire type and field id together.
 * Callers fill the object through the setters, which hand member and flag to Assign in one call,
 * while the base reaches the schema through friendship.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/rpc/Record.h"
#include "platform/rpc/ServiceEnums.h"

namespace Solvo::Platform::VQClient {

// Device and app description sent with the login request.
// Setting a field sets its presence flag; only flagged fields with a value travel.
class SessionProperties : public Record<SessionProperties> {
public:
    // Flags are kept apart from the values because a number cannot show its own absence: _build is
    // 0 both when untouched and after SetBuild(0), and only isset.build can tell the two apart.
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

    // Public, so a flag can be changed without touching its value; going through the setters keeps
    // the pair in step.
    Isset isset;

    OS Os() const { return _os; }
    void SetOs(OS value) { Assign(_os, isset.os, value); }
    const std::string& Idfa() const { return ValueOf(_idfa); }
    void SetIdfa(std::optional<std::string> value) { Assign(_idfa, isset.idfa, std::move(value)); }
    const std::string& SdkVersion() const { return ValueOf(_sdkVersion); }
    void SetSdkVersion(std::optional<std::string> value) { Assign(_sdkVersion, isset.sdkVersion, std::move(value)); }
    const std::string& AppVersion() const { return ValueOf(_appVersion); }
    void SetAppVersion(std::optional<std::string> value) { Assign(_appVersion, isset.appVersion, std::move(value)); }
    const std::string& BundleID() const { return ValueOf(_bundleID); }
    void SetBundleID(std::optional<std::string> value) { Assign(_bundleID, isset.bundleID, std::move(value)); }
    int32_t Build() const { return _build; }
    void SetBuild(int32_t value) { Assign(_build, isset.build, value); }
    int64_t InstallTime() const { return _installTime; }
    void SetInstallTime(int64_t value) { Assign(_installTime, isset.installTime, value); }
    const std::string& DeviceModel() const { return ValueOf(_deviceModel); }
    void SetDeviceModel(std::optional<std::string> value) { Assign(_deviceModel, isset.deviceModel, std::move(value)); }
    const std::string& OsVersion() const { return ValueOf(_osVersion); }
    void SetOsVersion(std::optional<std::string> value) { Assign(_osVersion, isset.osVersion, std::move(value)); }

private:
    // Fields() is private, so the base class template needs friendship to call it.
    friend class Record<SessionProperties>;
    static constexpr auto Fields() {
        using enum Thrift::Protocol::TType;
        // Thrift identifies a field on the wire by id and type, so an id in use must keep its
        // meaning. A new field takes a fresh id plus its own flag, member and accessors. The enum
        // _os is declared as I32.
        return Schema{"SessionProperties",
                      Field<I32>(1, "os", &SessionProperties::_os, &Isset::os),
                      Field<String>(2, "idfa", &SessionProperties::_idfa, &Isset::idfa),
                      Field<String>(3, "sdkVersion", &SessionProperties::_sdkVersion, &Isset::sdkVersion),
                      Field<String>(4, "appVersion", &SessionProperties::_appVersion, &Isset::appVersion),
                      Field<String>(5, "bundleID", &SessionProperties::_bundleID, &Isset::bundleID),
                      Field<I32>(6, "build", &SessionProperties::_build, &Isset::build),
                      Field<I64>(7, "installTime", &SessionProperties::_installTime, &Isset::installTime),
                      Field<String>(8, "deviceModel", &SessionProperties::_deviceModel, &Isset::deviceModel),
                      Field<String>(9, "osVersion", &SessionProperties::_osVersion, &Isset::osVersion)};
    }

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
