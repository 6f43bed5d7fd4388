#pragma once
// Asks the device whether an app is installed. On Android through the app-check plugin
// "com.lumenplug.appcheck.SearchApps" over the Java bridge (bound lazily, on the first check); elsewhere the
// device stand-in answers from its list of installed apps (by default the settings' "installedWalletApps").
// A check the bridge cannot make (the plugin missing) throws std::runtime_error with the reason; the wallet check
// that asked catches it.
#include <functional>
#include <string>

namespace VeyraSDK::Scripts {

class SdkLogger;

class GetAppInfo {
public:
    static constexpr const char* PLUGIN_CLASS = "com.lumenplug.appcheck.SearchApps";

    // Answers for an identifier; used where there is no Java bridge.
    using InstalledQuery = std::function<bool(const std::string&)>;

    // logger: where the binding's line goes (its SDK's); none: not written.
    explicit GetAppInfo(InstalledQuery query = {}, SdkLogger* logger = nullptr);
    ~GetAppInfo();
    GetAppInfo(const GetAppInfo&) = delete;
    GetAppInfo& operator=(const GetAppInfo&) = delete;

    bool CheckInstalledApp(const std::string& APPID) { return CheckApps(APPID); }
    bool CheckApps(const std::string& APP);
    // Binds the plugin (Android only, once).
    void Initilized();

private:
    InstalledQuery _query;
    SdkLogger* _logger;
    void* GetApps = nullptr;         // the plugin's singleton (a Java global reference) on Android
    void* activityContext = nullptr; // the current activity (a Java global reference) on Android
};

} // namespace VeyraSDK::Scripts
