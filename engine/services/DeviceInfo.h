#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

enum class RuntimePlatform { LinuxPlayer, Android, IPhonePlayer, WindowsPlayer, OSXPlayer };
enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

const char* RuntimePlatformName(RuntimePlatform platform);

struct AdvertisingIdAnswer {
    std::string advertisingId; // empty when the platform gives none
    bool trackingEnabled = false;
    std::string errorMessage;
};

// Device queries. Every answer can be replaced, so tests and the dev stack can play any device.
class DeviceInfo {
public:
    struct Description {
        RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
        std::string applicationId;
        std::string applicationVersion;
        std::string deviceModel;
        std::string operatingSystem;
    };
    using ReachabilityProbe = std::function<NetworkReachability()>;
    using AdvertisingIdSource = std::function<std::optional<AdvertisingIdAnswer>()>;
    using AdvertisingIdCallback =
        std::function<void(const std::string& advertisingId, bool trackingEnabled, const std::string& errorMessage)>;

    // A source answering none means the platform never answers. Defaults: the system's
    // reachability, and an empty advertising id (a desktop has none).
    explicit DeviceInfo(Description description, ReachabilityProbe reachability = {},
                        AdvertisingIdSource advertisingId = {});

    // This machine: platform, model from DMI (or the architecture), OS name and kernel release.
    static Description DescribeSystem(std::string applicationId, std::string applicationVersion);
    // Reachable via LAN when a non-loopback interface is up with an address.
    static NetworkReachability SystemReachability();

    RuntimePlatform Platform() const { return _description.platform; }
    const std::string& ApplicationId() const { return _description.applicationId; }
    const std::string& ApplicationVersion() const { return _description.applicationVersion; }
    const std::string& DeviceModel() const { return _description.deviceModel; }
    const std::string& OperatingSystem() const { return _description.operatingSystem; }
    NetworkReachability InternetReachability() const;
    // The identifiers of the apps this device has installed, as a stand-in lists them (a desktop's own programs
    // are not asked): Android package names or the other platforms' identifiers.
    const std::vector<std::string>& InstalledApps() const { return _installedApps; }
    void SetInstalledApps(std::vector<std::string> apps) { _installedApps = std::move(apps); }

    void SetPlatform(RuntimePlatform platform) { _description.platform = platform; }
    void SetReachability(ReachabilityProbe probe) { _reachability = std::move(probe); }
    void SetAdvertisingIdSource(AdvertisingIdSource source) { _advertisingId = std::move(source); }

    // The answer arrives later, from Update() on the frame loop. Returns false when unsupported.
    bool RequestAdvertisingIdentifierAsync(AdvertisingIdCallback callback);
    // Delivers pending answers; call once per frame.
    void Update();

private:
    Description _description;
    ReachabilityProbe _reachability;
    AdvertisingIdSource _advertisingId;
    std::vector<AdvertisingIdCallback> _pending;
    std::vector<std::string> _installedApps;
};

} // namespace engine
