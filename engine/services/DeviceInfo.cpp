/*
 * Describes the machine and answers two questions about it: whether a network is up, and what the
 * advertising identifier is. The two answers come from functions given to the constructor, with
 * built-in ones where none is given. Identifier requests are only queued; Update() asks the source
 * and calls the waiting callbacks, so it has to be called regularly for a request to finish.
 */
#include "engine/services/DeviceInfo.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/utsname.h>

#include <fstream>

namespace engine {

const char* RuntimePlatformName(RuntimePlatform platform) {
    switch (platform) {
    case RuntimePlatform::LinuxPlayer:
        return "LinuxPlayer";
    case RuntimePlatform::Android:
        return "Android";
    case RuntimePlatform::IPhonePlayer:
        return "IPhonePlayer";
    case RuntimePlatform::WindowsPlayer:
        return "WindowsPlayer";
    case RuntimePlatform::OSXPlayer:
        return "OSXPlayer";
    }
    // Reached only by a value outside the named platforms, such as a number cast to the enum.
    return "Unknown";
}

DeviceInfo::DeviceInfo(Description description, ReachabilityProbe reachability, AdvertisingIdSource advertisingId)
    : _description(std::move(description)),
      _reachability(reachability ? std::move(reachability) : ReachabilityProbe(&DeviceInfo::SystemReachability)),
      _advertisingId(std::move(advertisingId)) {
    if (!_advertisingId) {
        _advertisingId = [] {
            return std::optional<AdvertisingIdAnswer>(
                AdvertisingIdAnswer{"", false, "no advertising identifier on this platform"});
        };
    }
}

// A file that cannot be opened gives an empty text, which DescribeSystem() takes as unknown.
static std::string FirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

static std::string PrettyOsName() {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            // 12 is the length of "PRETTY_NAME=". The line PRETTY_NAME="Some Linux 1" gives Some
            // Linux 1, with the surrounding quotes removed; an unquoted value is kept whole.
            std::string value = line.substr(12);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return value;
        }
    }
    return {};
}

DeviceInfo::Description DeviceInfo::DescribeSystem(std::string applicationId, std::string applicationVersion) {
    Description description;
    description.platform = RuntimePlatform::LinuxPlayer;
    description.applicationId = std::move(applicationId);
    description.applicationVersion = std::move(applicationVersion);
    utsname names{};
    uname(&names);
    const std::string vendor = FirstLine("/sys/devices/virtual/dmi/id/sys_vendor");
    const std::string product = FirstLine("/sys/devices/virtual/dmi/id/product_name");
    // Without a product name the vendor is not used either, and the model becomes the machine type
    // from uname, such as "x86_64".
    if (!product.empty()) {
        description.deviceModel = vendor.empty() ? product : vendor + " " + product;
    } else {
        description.deviceModel = names.machine;
    }
    description.operatingSystem = std::string(names.sysname) + " " + names.release;
    const std::string pretty = PrettyOsName();
    if (!pretty.empty()) {
        description.operatingSystem += " (" + pretty + ")";
    }
    return description;
}

NetworkReachability DeviceInfo::SystemReachability() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return NetworkReachability::NotReachable;
    }
    NetworkReachability answer = NetworkReachability::NotReachable;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An entry may have no address at all, so that test must come before sa_family is read.
        // Loopback is skipped because it is up even with no network.
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_LOOPBACK) != 0 || (entry->ifa_flags & IFF_UP) == 0) {
            continue;
        }
        if (entry->ifa_addr->sa_family == AF_INET || entry->ifa_addr->sa_family == AF_INET6) {
            answer = NetworkReachability::ReachableViaLocalAreaNetwork;
            break;
        }
    }
    // The break above leads here too, so the list is freed on both ways out of the loop.
    freeifaddrs(list);
    return answer;
}

NetworkReachability DeviceInfo::InternetReachability() const { return _reachability(); }

// Returns false only for an empty callback. The callback is not called from here, even when the
// source could answer at once.
bool DeviceInfo::RequestAdvertisingIdentifierAsync(AdvertisingIdCallback callback) {
    if (!callback) {
        return false;
    }
    _pending.push_back(std::move(callback));
    return true;
}

void DeviceInfo::Update() {
    if (_pending.empty()) {
        return;
    }
    const std::optional<AdvertisingIdAnswer> answer = _advertisingId();
    if (!answer) {
        return; // not answered yet; asked again next frame
    }
    std::vector<AdvertisingIdCallback> callbacks;
    // The queue is emptied before the calls, so a callback may request again: the new entry waits
    // in _pending for the next Update() and does not change the vector being walked.
    callbacks.swap(_pending);
    for (const AdvertisingIdCallback& callback : callbacks) {
        callback(answer->advertisingId, answer->trackingEnabled, answer->errorMessage);
    }
}

} // namespace engine
