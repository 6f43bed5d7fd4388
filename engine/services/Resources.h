#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/services/ServiceLog.h"

namespace engine {

// Text resources and JSON data assets by resource path ("EnemiesInfo", "AppConfigs/AndroidConfig"),
// read from one root folder. A path is relative, has no "." or ".." parts and never leads out of
// the root, symbolic links included.
class Resources {
public:
    static constexpr size_t MAX_RESOURCE_BYTES = 16u << 20;
    static constexpr const char* ROOT_ENV = "VEYRA_ASSETS";

    explicit Resources(std::string root, ServiceLog log = {});

    // $VEYRA_ASSETS, else the nearest app/assets above the executable, else ./app/assets.
    static std::string FindDefaultRoot();
    static bool IsValidPath(std::string_view resourcePath, std::string* error);

    const std::string& Root() const { return _root; }
    // The file is found as named, or with ".txt" or ".json" added.
    std::optional<std::string> LoadText(std::string_view resourcePath, std::string* error = nullptr) const;
    // The file is found as named, or with ".json" added, and must hold valid JSON.
    std::optional<nlohmann::json> LoadData(std::string_view resourcePath, std::string* error = nullptr) const;
    // The checked file name under the root for a resource path, or empty (with the reason).
    std::string Locate(std::string_view resourcePath, const char* const* extensions, std::string* error) const;

private:
    std::string _root;
    ServiceLog _log;
};

// Reads a whole file of at most maxBytes; the error names the file and the reason.
std::optional<std::string> ReadSmallFile(const std::string& path, size_t maxBytes, std::string* error);

} // namespace engine
