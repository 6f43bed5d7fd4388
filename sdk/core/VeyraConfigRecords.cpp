/*
 * Turns the JSON of a data asset into a typed configuration record. A parser first checks that the
 * asset is an object, then copies the keys it knows through one shared text reader. A missing or
 * null key leaves the record's default, while a value of the wrong type gives up the whole record
 * and puts the reason in error, if the caller passed one.
 */
#include "sdk/core/VeyraConfigRecords.h"

#include <nlohmann/json.hpp>

namespace VeyraSDK::Scripts {

namespace {

// True means "carry on", not "found": with {"AppId": null} or no AppId at all, out stays as it
// was. {"AppId": 7} gives false.
bool ReadText(const nlohmann::json& data, const char* key, std::string& out, std::string* error) {
    const auto it = data.find(key);
    if (it == data.end() || it->is_null()) return true;
    if (!it->is_string()) {
        if (error) *error = std::string("\"") + key + "\" is not a text";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

bool ReadAppConfig(const nlohmann::json& data, VQAppConfig& out, std::string* error) {
    if (!data.is_object()) {
        if (error) *error = "the data asset is not an object";
        return false;
    }
    // The chain stops at the first bad field, so error names that one.
    return ReadText(data, "Icon", out.Icon, error) && ReadText(data, "AppId", out.AppId, error) &&
           ReadText(data, "Name", out.Name, error) && ReadText(data, "VQApiKey", out.VQApiKey, error);
}

} // namespace

std::optional<VQAndroidAppConfig> ParseAndroidAppConfig(const nlohmann::json& data, std::string* error) {
    VQAndroidAppConfig config;
    if (!ReadAppConfig(data, config, error) || !ReadText(data, "AndroidId", config.AndroidId, error)) return {};
    return config;
}

std::optional<VQIosAppConfig> ParseIosAppConfig(const nlohmann::json& data, std::string* error) {
    VQIosAppConfig config;
    if (!ReadAppConfig(data, config, error) || !ReadText(data, "IosId", config.IosId, error)) return {};
    return config;
}

std::optional<VQBaseConfig> ParseBaseConfig(const nlohmann::json& data, std::string* error) {
    if (!data.is_object()) {
        if (error) *error = "the data asset is not an object";
        return {};
    }
    VQBaseConfig config;
    if (!ReadText(data, "DeveloperApiKey", config.DeveloperApiKey, error)) return {};
    const auto build = data.find("BuildNumber");
    // A missing number stays none rather than "", so GetBuildVersionCode can report it apart from
    // one that does not parse.
    if (build != data.end() && !build->is_null()) {
        if (!build->is_string()) {
            if (error) *error = "\"BuildNumber\" is not a text";
            return {};
        }
        config.BuildNumber = build->get<std::string>();
    }
    const auto verbose = data.find("VerboseLogs");
    if (verbose != data.end() && !verbose->is_null()) {
        if (!verbose->is_boolean()) {
            if (error) *error = "\"VerboseLogs\" is not true or false";
            return {};
        }
        config.VerboseLogs = verbose->get<bool>();
    }
    return config;
}

} // namespace VeyraSDK::Scripts
