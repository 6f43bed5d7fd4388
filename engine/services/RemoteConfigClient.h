#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/services/ServiceLog.h"

namespace engine {

class WebClient;

enum class ConfigValueSource { Static, Default, Remote };

const char* ConfigValueSourceName(ConfigValueSource source);

// One remote configuration value and where it came from.
class ConfigValue {
public:
    ConfigValue() = default;
    ConfigValue(nlohmann::json value, ConfigValueSource source) : _value(std::move(value)), _source(source) {}

    bool BooleanValue() const;
    int64_t LongValue() const;
    double DoubleValue() const;
    std::string StringValue() const;
    ConfigValueSource Source() const { return _source; }

private:
    nlohmann::json _value;
    ConfigValueSource _source = ConfigValueSource::Static;
};

// Remote configuration: defaults, a fetch from <remoteConfigUrl> ({"version": N, "parameters":
// {...}}) that always asks the service, and activation that makes the fetched values current.
class RemoteConfigClient {
public:
    enum class DependencyStatus { Available = 0, UnavailableMissing = 1, UnavailableInvalid = 2 };

    struct Options {
        std::string url;
        double timeoutSeconds = 10.0;
        ServiceLog log;
    };

    RemoteConfigClient(Options options, WebClient& web);

    // Reads a remote configuration answer: the "parameters" object and the "version" (0 when
    // absent). False, with the reason, when the text is not such an answer; outputs may be null.
    static bool ParseAnswer(std::string_view text, nlohmann::json* parameters, int64_t* version, std::string* error);

    // Available when the configuration address is an http or https URL.
    DependencyStatus CheckDependencies() const;
    void SetDefaults(const nlohmann::json& defaults);
    // done(success) runs on the frame loop (from the web client's Update()).
    void Fetch(std::function<void(bool success)> done);
    // Makes the last fetched values current; false when nothing new was fetched.
    bool Activate();
    ConfigValue GetValue(std::string_view key) const;
    const nlohmann::json& ActiveParameters() const { return _active; }
    int64_t ActiveVersion() const { return _activeVersion; }

private:
    Options _options;
    WebClient& _web;
    nlohmann::json _defaults = nlohmann::json::object();
    nlohmann::json _fetched; // null until a fetch succeeds
    int64_t _fetchedVersion = 0;
    nlohmann::json _active = nlohmann::json::object();
    int64_t _activeVersion = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace engine
