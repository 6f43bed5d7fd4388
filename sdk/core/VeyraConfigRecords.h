#pragma once
// The configuration records, editor data loaded by resource path.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace VeyraSDK::Scripts {

struct VQAppConfig {
    std::string Icon;
    std::string AppId;
    std::string Name;
    std::string VQApiKey;
};

struct VQAndroidAppConfig : VQAppConfig {
    static constexpr const char* RESOURCE_PATH = "AppConfigs/AndroidConfig";
    std::string AndroidId;
};

struct VQIosAppConfig : VQAppConfig {
    static constexpr const char* RESOURCE_PATH = "AppConfigs/IosConfig";
    std::string IosId;
};

struct VQBaseConfig {
    static constexpr const char* RESOURCE_PATH = "BaseConfig/BaseConfig";
    std::string DeveloperApiKey;
    std::optional<std::string> BuildNumber; // none when the asset leaves it out
    bool VerboseLogs = false;
};

// From a data asset's JSON object; none (with the reason) when it is not an object or a field has the wrong type.
std::optional<VQAndroidAppConfig> ParseAndroidAppConfig(const nlohmann::json& data, std::string* error);
std::optional<VQIosAppConfig> ParseIosAppConfig(const nlohmann::json& data, std::string* error);
std::optional<VQBaseConfig> ParseBaseConfig(const nlohmann::json& data, std::string* error);

} // namespace VeyraSDK::Scripts
