/*
 * Fetches a JSON set of parameters and serves typed values from it. Data moves in two steps: Fetch
 * reads an answer through ParseAnswer and parks it, and Activate later makes it current, so
 * lookups do not see it before then. GetValue looks in the active values, then in the defaults,
 * and wraps the hit in a ConfigValue, whose accessors convert between JSON types and fall back to
 * false, zero or an empty string. The members carry no lock, so the fetch callback must run on the
 * same thread as the readers.
 */
#include "engine/services/RemoteConfigClient.h"

#include <cctype>
#include <charconv>
#include <cstdint>

#include "engine/services/WebClient.h"

namespace engine {

const char* ConfigValueSourceName(ConfigValueSource source) {
    switch (source) {
    case ConfigValueSource::Static:
        return "Static";
    case ConfigValueSource::Default:
        return "Default";
    case ConfigValueSource::Remote:
        return "Remote";
    }
    return "Static";
}

// Strings are compared whole after lower-casing: "Yes" and "ON" are true, while "2", " true" with
// its space and an empty string are false, as are null, arrays and objects.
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
            // tolower is defined only for unsigned char values and EOF, so a negative char must be
            // cast first.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return text == "true" || text == "1" || text == "yes" || text == "on";
    }
    return false;
}

int64_t ConfigValue::LongValue() const {
    // Numbers beyond 64 bits saturate: a server value must not wrap or leave the representable range.
    if (_value.is_number_unsigned()) {
        // The unsigned case comes first because is_number_integer() is also true for unsigned
        // numbers; read as int64, 2^63 would turn negative.
        const uint64_t number = _value.get<uint64_t>();
        return number > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(number);
    }
    if (_value.is_number_integer()) {
        return _value.get<int64_t>();
    }
    if (_value.is_number_float()) {
        const double number = _value.get<double>();
        // NaN is the one value unequal to itself. It would pass both range tests below, and
        // casting it to an integer is undefined.
        if (number != number) {
            return 0;
        }
        // As a double this literal rounds to 2^63, the first value that no longer fits, hence >=
        // and not >.
        if (number >= 9223372036854775807.0) {
            return INT64_MAX;
        }
        if (number <= -9223372036854775808.0) {
            return INT64_MIN;
        }
        return static_cast<int64_t>(number);
    }
    if (_value.is_boolean()) {
        return _value.get<bool>() ? 1 : 0;
    }
    if (_value.is_string()) {
        const std::string text = _value.get<std::string>();
        int64_t number = 0;
        // Reads a leading number and leaves 0 on failure: "12abc" gives 12, while "abc", "+5", "
        // 5" and digits beyond 64 bits give 0.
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
        // Also a prefix read, whatever the locale: "1.5x" gives 1.5, "1,5" gives 1, and text
        // without a leading number leaves 0.0.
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
    // Null reads as an empty string, not as "null"; numbers, arrays and objects come back as their
    // JSON text.
    return _value.is_null() ? std::string() : _value.dump();
}

RemoteConfigClient::RemoteConfigClient(Options options, WebClient& web) : _options(std::move(options)), _web(web) {}

// The outputs are written only after every check has passed, so a refused answer leaves the
// caller's variables untouched.
bool RemoteConfigClient::ParseAnswer(std::string_view text, nlohmann::json* parameters, int64_t* version,
                                     std::string* error) {
    const auto fail = [error](std::string reason) {
        if (error != nullptr) {
            *error = std::move(reason);
        }
        return false;
    };
    nlohmann::json answer;
    try {
        answer = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        return fail(std::string("the answer is not valid JSON: ") + e.what());
    }
    if (!answer.is_object()) {
        return fail("the answer has no \"parameters\" object");
    }
    const auto found = answer.find("parameters");
    if (found == answer.end() || !found->is_object()) {
        return fail("the answer has no \"parameters\" object");
    }
    int64_t number = 0;
    if (const auto given = answer.find("version"); given != answer.end() && !given->is_null()) {
        // A plain 5 parses as unsigned and is held against INT64_MAX; -5 is a signed integer and
        // fits; 1.5 and "5" are refused.
        const bool fits = given->is_number_unsigned() ? given->get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX)
                                                      : given->is_number_integer();
        if (!fits) {
            return fail("the answer's \"version\" must be a 64-bit integer");
        }
        number = given->get<int64_t>();
    }
    if (parameters != nullptr) {
        *parameters = std::move(*found);
    }
    if (version != nullptr) {
        *version = number;
    }
    return true;
}

RemoteConfigClient::DependencyStatus RemoteConfigClient::CheckDependencies() const {
    if (_options.url.empty()) {
        return DependencyStatus::UnavailableMissing;
    }
    return WebClient::IsAllowedUrl(_options.url, nullptr) ? DependencyStatus::Available
                                                          : DependencyStatus::UnavailableInvalid;
}

// Merges key by key: a later call replaces defaults of the same name and keeps the rest. Anything
// but an object is ignored.
void RemoteConfigClient::SetDefaults(const nlohmann::json& defaults) {
    if (!defaults.is_object()) {
        return;
    }
    for (const auto& [key, value] : defaults.items()) {
        _defaults[key] = value;
    }
}

// A failure is logged and keeps whatever an earlier fetch parked; a second success before Activate
// replaces the first.
void RemoteConfigClient::Fetch(std::function<void(bool success)> done) {
    WebRequestOptions options;
    options.timeoutSeconds = _options.timeoutSeconds;
    options.maxBodyBytes = 1u << 20;
    // The callback uses this, which may be destroyed while the request is under way. The weak
    // pointer expires together with _alive, so it must be checked before any member is touched; in
    // that case done is not called either.
    std::weak_ptr<bool> alive = _alive;
    _web.Get(_options.url, options, [this, alive, done = std::move(done)](WebRequest& request) {
        if (alive.expired()) {
            return;
        }
        bool ok = false;
        if (!request.Succeeded()) {
            _options.log.Warning("remote config: fetch failed: " + request.Error());
        } else {
            nlohmann::json parameters;
            int64_t version = 0;
            std::string reason;
            if (!ParseAnswer(request.Text(), &parameters, &version, &reason)) {
                _options.log.Warning("remote config: " + reason);
            } else {
                _fetched = std::move(parameters);
                _fetchedVersion = version;
                ok = true;
            }
        }
        if (done) {
            done(ok);
        }
    });
}

// True only when the values or the version differ from the active ones: activating an identical
// answer returns false.
bool RemoteConfigClient::Activate() {
    if (_fetched.is_null()) {
        return false;
    }
    const bool changed = _fetched != _active || _fetchedVersion != _activeVersion;
    _active = std::move(_fetched);
    _activeVersion = _fetchedVersion;
    // Null means that nothing is waiting, so a second call without a new fetch stops at the first
    // test and keeps the active values.
    _fetched = nullptr;
    return changed;
}

// An active value hides the default of the same key, even when it is null. The result holds a
// copy, so it stays valid after a later Activate. An unknown key gives a null value with the
// source Static.
ConfigValue RemoteConfigClient::GetValue(std::string_view key) const {
    if (const auto found = _active.find(key); found != _active.end()) {
        return ConfigValue(*found, ConfigValueSource::Remote);
    }
    if (const auto found = _defaults.find(key); found != _defaults.end()) {
        return ConfigValue(*found, ConfigValueSource::Default);
    }
    return ConfigValue();
}

} // namespace engine
