#include "engine/services/RemoteConfigClient.h"

#include <charconv>

#include "engine/services/WebClient.h"

namespace engine {

const char* ConfigValueSourceName(ConfigValueSource source) {
    switch (source) {
    case ConfigValueSource::Static: return "Static";
    case ConfigValueSource::Default: return "Default";
    case ConfigValueSource::Remote: return "Remote";
    }
    return "Static";
}

bool ConfigValue::BooleanValue() const {
    if (_value.is_boolean()) {
        return _value.get<bool>();
    }
    if (_value.is_number()) {
        return _value.get<double>() != 0.0;
    }
    if (_value.is_string()) {
        std::string text = _value.get<std::string>();
        for (char& c : text) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return text == "true" || text == "1" || text == "yes" || text == "on";
    }
    return false;
}

int64_t ConfigValue::LongValue() const {
    if (_value.is_number_integer()) {
        return _value.get<int64_t>();
    }
    if (_value.is_number_float()) {
        return static_cast<int64_t>(_value.get<double>());
    }
    if (_value.is_boolean()) {
        return _value.get<bool>() ? 1 : 0;
    }
    if (_value.is_string()) {
        const std::string text = _value.get<std::string>();
        int64_t number = 0;
        std::from_chars(text.data(), text.data() + text.size(), number);
        return number;
    }
    return 0;
}

double ConfigValue::DoubleValue() const {
    if (_value.is_number()) {
        return _value.get<double>();
    }
    if (_value.is_boolean()) {
        return _value.get<bool>() ? 1.0 : 0.0;
    }
    if (_value.is_string()) {
        const std::string text = _value.get<std::string>();
        double number = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), number);
        return number;
    }
    return 0.0;
}

std::string ConfigValue::StringValue() const {
    if (_value.is_string()) {
        return _value.get<std::string>();
    }
    if (_value.is_boolean()) {
        return _value.get<bool>() ? "true" : "false";
    }
    return _value.is_null() ? std::string() : _value.dump();
}

RemoteConfigClient::RemoteConfigClient(Options options, WebClient& web) : _options(std::move(options)), _web(web) {}

RemoteConfigClient::DependencyStatus RemoteConfigClient::CheckDependencies() const {
    if (_options.url.empty()) {
        return DependencyStatus::UnavailableMissing;
    }
    return WebClient::IsAllowedUrl(_options.url, nullptr) ? DependencyStatus::Available
                                                          : DependencyStatus::UnavailableInvalid;
}

void RemoteConfigClient::SetDefaults(const nlohmann::json& defaults) {
    if (!defaults.is_object()) {
        return;
    }
    for (const auto& [key, value] : defaults.items()) {
        _defaults[key] = value;
    }
}

void RemoteConfigClient::Fetch(std::function<void(bool success)> done) {
    WebRequestOptions options;
    options.timeoutSeconds = _options.timeoutSeconds;
    options.maxBodyBytes = 1u << 20;
    std::weak_ptr<bool> alive = _alive;
    _web.Get(_options.url, options, [this, alive, done = std::move(done)](WebRequest& request) {
        if (alive.expired()) {
            return;
        }
        bool ok = false;
        if (!request.Succeeded()) {
            _options.log.Warning("remote config: fetch failed: " + request.Error());
        } else {
            try {
                const nlohmann::json answer = nlohmann::json::parse(request.Text());
                const auto parameters = answer.find("parameters");
                if (!answer.is_object() || parameters == answer.end() || !parameters->is_object()) {
                    _options.log.Warning("remote config: the answer has no \"parameters\" object");
                } else {
                    _fetched = *parameters;
                    _fetchedVersion = answer.value("version", int64_t{0});
                    ok = true;
                }
            } catch (const nlohmann::json::exception& e) {
                _options.log.Warning(std::string("remote config: the answer is not valid JSON: ") + e.what());
            }
        }
        if (done) {
            done(ok);
        }
    });
}

bool RemoteConfigClient::Activate() {
    if (_fetched.is_null()) {
        return false;
    }
    const bool changed = _fetched != _active || _fetchedVersion != _activeVersion;
    _active = std::move(_fetched);
    _activeVersion = _fetchedVersion;
    _fetched = nullptr;
    return changed;
}

ConfigValue RemoteConfigClient::GetValue(std::string_view key) const {
    if (const auto found = _active.find(key); found != _active.end()) {
        return ConfigValue(*found, ConfigValueSource::Remote);
    }
    if (const auto found = _defaults.find(key); found != _defaults.end()) {
        return ConfigValue(*found, ConfigValueSource::Default);
    }
    return ConfigValue();
}

}  // namespace engine
