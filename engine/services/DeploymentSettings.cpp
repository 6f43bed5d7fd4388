/*
 * Reads the deployment's JSON settings, merges an optional override file over the defaults and
 * answers typed lookups on the result. Load() reads and merges, repairs wrong types where a
 * default or nothing can stand in, then hands the merged object to FromJson(), which does the
 * strict checks and builds the settings. The getters go through Get(), where a missing key and a
 * null value look the same, so they can answer without reporting errors. A failed load returns
 * nullopt and writes the reason to the error text if the caller gave one.
 */
#include "engine/services/DeploymentSettings.h"

#include <cstdlib>

#include "engine/services/Resources.h"

namespace engine {

namespace {

enum class Kind { Text, TextList, Array, Object };

struct KnownKey {
    const char* key;
    Kind kind;
};

// Keys with no default that can serve: falling back would hand the wallet's connection URI (its key) to another
// opener, or open the wallet session on a protocol, bridge, relay or project the deployment did not choose. A
// wrong one stops the start.
const char* const MUST_BE_VALID[] = {"walletOpener", "bridgeAddress",   "bridgeAddressTls", "walletProtocol",
                                     "relayAddress", "relayAddressTls", "walletProjectId"};

// The string_view parameter makes the comparison go by characters; two const char pointers would
// be compared by address.
bool MustBeValid(std::string_view key) {
    for (const char* strict : MUST_BE_VALID) {
        if (key == strict) {
            return true;
        }
    }
    return false;
}

// Both Load() and FromJson() walk this table. A key that is not listed here gets no type check and
// stays in the values as it was written, so a new setting needs a row to be checked at load.
const KnownKey KNOWN_KEYS[] = {
    {"backendHost", Kind::Text},        {"caFile", Kind::Text},          {"backendApiKey", Kind::Text},
    {"nftContractAddress", Kind::Text}, {"nftContractAbi", Kind::Array}, {"nodeList", Kind::TextList},
    {"gatewayAddress", Kind::Text},     {"nftHost", Kind::Text},         {"bridgeAddress", Kind::Text},
    {"bridgeAddressTls", Kind::Text},   {"walletOpener", Kind::Object},  {"installedWalletApps", Kind::TextList},
    {"cloudAnalyticsUrl", Kind::Text},  {"remoteConfigUrl", Kind::Text}, {"adGameIds", Kind::Object},
    {"debugTestWallet", Kind::Text},    {"admin", Kind::Object},         {"remoteSettings", Kind::Object},
    {"ipfsGateway", Kind::Text},        {"walletRegistry", Kind::Text},  {"walletProtocol", Kind::Text},
    {"relayAddress", Kind::Text},       {"relayAddressTls", Kind::Text}, {"walletProjectId", Kind::Text},
};

const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::Text:
        return "a text";
    case Kind::TextList:
        return "an array of texts";
    case Kind::Array:
        return "an array";
    case Kind::Object:
        return "an object";
    }
    return "?";
}

// An empty array passes as a TextList, since no item contradicts it; callers that need at least
// one item test for that themselves.
bool Matches(const nlohmann::json& value, Kind kind) {
    switch (kind) {
    case Kind::Text:
        return value.is_string();
    case Kind::Array:
        return value.is_array();
    case Kind::Object:
        return value.is_object();
    case Kind::TextList:
        if (!value.is_array()) {
            return false;
        }
        for (const auto& item : value) {
            if (!item.is_string()) {
                return false;
            }
        }
        return true;
    }
    return false;
}

void SetError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

// Every failure, whether in reading, in parsing or because the top level is no object, ends as
// nullopt with a text that starts with "settings: ". The library's parse exceptions stop here and
// do not reach Load().
std::optional<nlohmann::json> ReadObject(const std::string& file, std::string* error) {
    std::string reason;
    const std::optional<std::string> text = ReadSmallFile(file, DeploymentSettings::MAX_FILE_BYTES, &reason);
    if (!text) {
        SetError(error, "settings: " + reason);
        return std::nullopt;
    }
    try {
        nlohmann::json parsed = nlohmann::json::parse(*text);
        if (!parsed.is_object()) {
            SetError(error, "settings: \"" + file + "\" must hold a JSON object");
            return std::nullopt;
        }
        return parsed;
    } catch (const nlohmann::json::exception& e) {
        SetError(error, "settings: \"" + file + "\" is not valid JSON: " + e.what());
        return std::nullopt;
    }
}

} // namespace

std::optional<DeploymentSettings> DeploymentSettings::Load(const std::string& defaultFile,
                                                           const std::string& overrideFile, std::string* error) {
    const std::optional<nlohmann::json> defaults = ReadObject(defaultFile, error);
    if (!defaults) {
        return std::nullopt;
    }
    // A copy, because the untouched defaults are needed below to replace a bad override value.
    nlohmann::json merged = *defaults;
    std::optional<nlohmann::json> over;
    if (!overrideFile.empty()) {
        // An empty name means no override, but a named file that cannot be read or parsed fails
        // the whole load instead of running on the defaults alone.
        over = ReadObject(overrideFile, error);
        if (!over) {
            return std::nullopt;
        }
        for (const auto& [key, value] : over->items()) {
            // The whole top-level value is replaced, with no merging inside objects: a default
            // walletOpener with kind and url, overridden by one with only a kind, loses its url. A
            // null in the override hides the default in the same way.
            merged[key] = value;
        }
    }
    // A key of the wrong type keeps its clear message and takes its default: the default file's value when
    // that one is right, else none (the feature it drives stays off).
    std::vector<std::string> notes;
    for (const KnownKey& known : KNOWN_KEYS) {
        const auto found = merged.find(known.key);
        // Null counts as not set and needs no repair. Keys that must be valid are left wrong on
        // purpose, so that FromJson() below refuses them.
        if (found == merged.end() || found->is_null() || Matches(*found, known.kind) || MustBeValid(known.key)) {
            continue;
        }
        const bool fromOverride = over && over->contains(known.key);
        const auto fallback = defaults->find(known.key);
        // The default can serve only when the bad value came from the override. With nodeList 5 in
        // the override and ["a"] in the default file, ["a"] is used; with 5 in the default file
        // itself, the key is removed.
        const bool defaultServes = fromOverride && fallback != defaults->end() && Matches(*fallback, known.kind);
        notes.push_back(std::string("settings: \"") + known.key + "\" must be " + KindName(known.kind) + " (in \"" +
                        (fromOverride ? overrideFile : defaultFile) + "\"); using " +
                        (defaultServes ? "the default's value" : "none"));
        if (defaultServes) {
            *found = *fallback;
        } else {
            // The loop walks KNOWN_KEYS, not merged, so erasing here does not disturb it.
            merged.erase(found);
        }
    }
    std::string reason;
    // Of the listed keys, only those that must be valid can still have a wrong type at this point.
    std::optional<DeploymentSettings> settings = FromJson(std::move(merged), &reason);
    if (!settings) {
        // The merged object no longer tells which file a value came from, so with an override both
        // names are given: (in "a.json" or "b.json").
        SetError(error, reason + " (in \"" +
                            (overrideFile.empty() ? defaultFile : defaultFile + "\" or \"" + overrideFile) + "\")");
        return std::nullopt;
    }
    settings->_notes = std::move(notes);
    return settings;
}

std::optional<DeploymentSettings> DeploymentSettings::LoadFromEnvironment(const std::string& assetsRoot,
                                                                          std::string* error) {
    // getenv gives a null pointer for an unset variable, which must not become a std::string; the
    // empty text makes Load() skip the override.
    const char* over = std::getenv(OVERRIDE_ENV);
    return Load(assetsRoot + "/" + DEFAULT_RESOURCE, over != nullptr ? over : "", error);
}

// Stricter than Load() when called directly: a wrong type in any listed key is an error here, with
// no fallback and no note. The values are stored only after every check has passed.
std::optional<DeploymentSettings> DeploymentSettings::FromJson(nlohmann::json values, std::string* error) {
    if (!values.is_object()) {
        SetError(error, "settings: the settings must be a JSON object");
        return std::nullopt;
    }
    for (const KnownKey& known : KNOWN_KEYS) {
        const auto found = values.find(known.key);
        if (found != values.end() && !found->is_null() && !Matches(*found, known.kind)) {
            SetError(error, std::string("settings: \"") + known.key + "\" must be " + KindName(known.kind));
            return std::nullopt;
        }
    }
    const auto opener = values.find("walletOpener");
    if (opener != values.end() && opener->is_object()) {
        // Every member is checked whatever the kind, so WalletOpener() can read them as they are.
        const auto kindValue = opener->find("kind");
        const auto argv = opener->find("argv");
        const auto url = opener->find("url");
        // A null kind is treated like a missing one and becomes "system" below, the same default
        // that WalletOpenerSettings starts with.
        const bool hasKind = kindValue != opener->end() && !kindValue->is_null();
        if (hasKind && !kindValue->is_string()) {
            SetError(error, "settings: \"walletOpener\" kind must be \"system\", \"http\" or \"command\"");
            return std::nullopt;
        }
        if (url != opener->end() && !url->is_null() && !url->is_string()) {
            SetError(error, "settings: \"walletOpener\" \"url\" must be a text");
            return std::nullopt;
        }
        if (argv != opener->end() && !argv->is_null() && !Matches(*argv, Kind::TextList)) {
            SetError(error, "settings: \"walletOpener\" \"argv\" must be an array of texts");
            return std::nullopt;
        }
        const std::string kind = hasKind ? kindValue->get<std::string>() : std::string("system");
        if (kind == "http" && (url == opener->end() || !url->is_string() || url->get<std::string>().empty())) {
            SetError(error, "settings: \"walletOpener\" of kind \"http\" needs a \"url\" text");
            return std::nullopt;
        }
        // Matches() lets an empty array through, hence the separate test: a command needs at least
        // a program to run.
        if (kind == "command" && (argv == opener->end() || !Matches(*argv, Kind::TextList) || argv->empty())) {
            SetError(error, "settings: \"walletOpener\" of kind \"command\" needs a non-empty \"argv\" array of texts");
            return std::nullopt;
        }
        if (kind != "http" && kind != "command" && kind != "system") {
            SetError(error, "settings: \"walletOpener\" kind must be \"system\", \"http\" or \"command\"");
            return std::nullopt;
        }
    }
    if (const auto protocol = values.find("walletProtocol");
        protocol != values.end() && protocol->is_string() && *protocol != "v1" && *protocol != "v2") {
        SetError(error, "settings: \"walletProtocol\" must be \"v1\" or \"v2\"");
        return std::nullopt;
    }
    for (const char* key : {"relayAddress", "relayAddressTls"}) {
        const auto relay = values.find(key);
        // An empty address counts as not set, so only a filled one must carry a scheme.
        if (relay == values.end() || !relay->is_string() || relay->get<std::string>().empty()) continue;
        const std::string address = relay->get<std::string>();
        if (address.rfind("ws://", 0) != 0 && address.rfind("wss://", 0) != 0) {
            SetError(error, std::string("settings: \"") + key + "\" must be a ws:// or wss:// address");
            return std::nullopt;
        }
    }
    DeploymentSettings settings;
    settings._values = std::move(values);
    return settings;
}

const nlohmann::json& DeploymentSettings::Get(std::string_view key) const {
    // Being static, this null outlives the call and can be returned by reference. A reference to a
    // found value points into _values, so it must not be kept longer than this object.
    static const nlohmann::json none;
    const auto found = _values.find(key);
    return found == _values.end() ? none : *found;
}

bool DeploymentSettings::Has(std::string_view key) const { return !Get(key).is_null(); }

// The default replaces a missing, null or non-text value, but not an empty text: a key set to ""
// returns "".
std::string DeploymentSettings::GetString(std::string_view key, std::string_view defaultValue) const {
    const nlohmann::json& value = Get(key);
    return value.is_string() ? value.get<std::string>() : std::string(defaultValue);
}

int64_t DeploymentSettings::GetInt(std::string_view key, int64_t defaultValue) const {
    const nlohmann::json& value = Get(key);
    // Only numbers written as integers count: 3 is returned, while 3.0 is a floating-point value
    // in the parsed JSON and gives the default.
    return value.is_number_integer() ? value.get<int64_t>() : defaultValue;
}

bool DeploymentSettings::GetBool(std::string_view key, bool defaultValue) const {
    const nlohmann::json& value = Get(key);
    return value.is_boolean() ? value.get<bool>() : defaultValue;
}

std::vector<std::string> DeploymentSettings::GetStringList(std::string_view key) const {
    std::vector<std::string> list;
    const nlohmann::json& value = Get(key);
    if (value.is_array()) {
        for (const auto& item : value) {
            // Items of another type are dropped without an error, so ["a", 1, "b"] gives "a" and
            // "b". This matters for keys that are not in KNOWN_KEYS, whose items were not checked.
            if (item.is_string()) {
                list.push_back(item.get<std::string>());
            }
        }
    }
    return list;
}

std::string DeploymentSettings::NftContractAbi() const {
    const nlohmann::json& abi = Get("nftContractAbi");
    // An empty array gives an empty text instead of "[]", so a caller can test for a missing ABI
    // with empty().
    return abi.is_array() && !abi.empty() ? abi.dump() : std::string();
}

// Members that are absent keep the struct's own defaults, so without any walletOpener key the kind
// is "system".
WalletOpenerSettings DeploymentSettings::WalletOpener() const {
    WalletOpenerSettings opener;
    const nlohmann::json& value = Get("walletOpener");
    if (!value.is_object()) {
        return opener;
    }
    // FromJson() refused members of another type; null stands for a missing member.
    if (const auto kind = value.find("kind"); kind != value.end() && kind->is_string()) {
        opener.kind = kind->get<std::string>();
    }
    if (const auto url = value.find("url"); url != value.end() && url->is_string()) {
        opener.url = url->get<std::string>();
    }
    if (const auto argv = value.find("argv"); argv != value.end() && argv->is_array()) {
        for (const auto& item : *argv) {
            if (item.is_string()) {
                opener.argv.push_back(item.get<std::string>());
            }
        }
    }
    return opener;
}

std::string DeploymentSettings::AdGameId(std::string_view platform) const {
    const nlohmann::json& ids = Get("adGameIds");
    if (!ids.is_object()) {
        return {};
    }
    const auto found = ids.find(platform);
    // The load checks only that adGameIds is an object, not what its members hold, so the type of
    // the id is tested here. An unknown platform gives an empty text.
    return found != ids.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::string DeploymentSettings::Admin(std::string_view service) const {
    const nlohmann::json& admin = Get("admin");
    if (!admin.is_object()) {
        return {};
    }
    const auto found = admin.find(service);
    // As with the ad ids, the members of "admin" are first checked here, at the lookup.
    return found != admin.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace engine
