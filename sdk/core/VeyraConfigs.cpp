/*
 * Loads the configuration records on demand and keeps them, and derives the build version code and
 * the installation time from them and from the preferences. A getter takes the store's lock, fills
 * its cache through LoadInto if that is still empty, and returns a copy. Each SDK keeps its store
 * in a locked slot: HandleOf fills the slot on first use and Configure swaps in another store,
 * while earlier handles keep the old one alive.
 */
#include "sdk/core/VeyraConfigs.h"

#include <charconv>
#include <memory>
#include <utility>

#include "engine/services/PreferencesStore.h"
#include "engine/services/Resources.h"
#include "sdk/core/Extentions.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraSdk.h"

namespace VeyraSDK::Scripts {

// With no logger given, a private one without a log target stands in, so Logger() has something to
// return.
VeyraConfigStore::VeyraConfigStore(Options options) : _options(std::move(options)) {
    if (!_options.logger) _silent = std::make_unique<SdkLogger>(nullptr, SdkLogger::VerboseSource{});
}

SdkLogger& VeyraConfigStore::Logger() { return _options.logger ? *_options.logger : *_silent; }

void VeyraConfigStore::Init() {
    BaseConfig();
    IosAppConfig();
    AndroidAppConfig();
}

namespace {

template <class Record, class Parse>
void LoadInto(const engine::Resources* resources, const char* path, std::optional<Record>& cache, Parse parse) {
    // Only a successful parse fills the cache. A missing asset or a rejected record leaves it
    // empty, so the next call loads again; the parse reason is dropped here, as nullptr is passed
    // for it.
    if (cache || !resources) return;
    std::optional<nlohmann::json> data = resources->LoadData(path);
    if (!data) return;
    cache = parse(*data, nullptr);
}

} // namespace

std::optional<VQAndroidAppConfig> VeyraConfigStore::AndroidAppConfig() {
    std::lock_guard lock(_lock);
    LoadInto(_options.resources, VQAndroidAppConfig::RESOURCE_PATH, _androidAppConfig, ParseAndroidAppConfig);
    return _androidAppConfig;
}

std::optional<VQIosAppConfig> VeyraConfigStore::IosAppConfig() {
    std::lock_guard lock(_lock);
    LoadInto(_options.resources, VQIosAppConfig::RESOURCE_PATH, _iosAppConfig, ParseIosAppConfig);
    return _iosAppConfig;
}

std::optional<VQBaseConfig> VeyraConfigStore::BaseConfig() {
    std::lock_guard lock(_lock);
    LoadInto(_options.resources, VQBaseConfig::RESOURCE_PATH, _baseConfig, ParseBaseConfig);
    return _baseConfig;
}

std::optional<VQAppConfig> VeyraConfigStore::GetCurrentConfig() {
    // An unset isAndroid counts as "not Android", which leads to the iOS record.
    if (_options.isAndroid && _options.isAndroid()) {
        // The cast keeps only the shared fields; AndroidId is cut off.
        if (auto android = AndroidAppConfig()) return static_cast<VQAppConfig>(*android);
        return std::nullopt;
    }
    if (auto ios = IosAppConfig()) return static_cast<VQAppConfig>(*ios);
    return std::nullopt;
}

int32_t VeyraConfigStore::GetBuildVersionCode() {
    const std::optional<VQBaseConfig> base = BaseConfig();
    if (!base || !base->BuildNumber) {
        Logger().Log(std::string("Could not fetch build number.Error:") +
                     (base ? "the base config has no build number" : "the base config is missing"));
        return 0;
    }
    // The dots are dropped and the rest is read as one number: "1.2.3" becomes "123" and gives
    // 123.
    std::string digits;
    for (char c : *base->BuildNumber) {
        if (c != '.') digits += c;
    }
    int32_t value = 0;
    const char* begin = digits.data();
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // The whole text must be a number that fits: "1.2b" stops at the b, "3000000000" is out of
    // range for int32_t, and "..." leaves no digits. Each of these gives 0.
    if (digits.empty() || ec != std::errc() || ptr != end) {
        Logger().Log("Could not parse build number");
        return 0;
    }
    return value;
}

int64_t VeyraConfigStore::GetInstallationTime() {
    engine::PreferencesStore* preferences = _options.preferences;
    if (!preferences) return -1;
    // A stored value that cannot be read is reported and left in place, so later calls give -1
    // again instead of starting a new installation time.
    if (preferences->HasKey(InstallTimeKey)) {
        const std::string stored = preferences->GetString(InstallTimeKey);
        int64_t value = 0;
        const char* end = stored.data() + stored.size();
        const auto [ptr, ec] = std::from_chars(stored.data(), end, value);
        if (stored.empty() || ec != std::errc() || ptr != end) {
            const char* reason = ec == std::errc::result_out_of_range
                                     ? "Value was either too large or too small for an Int64."
                                     : "The input string was not in a correct format.";
            Logger().LogError(std::string("\"") + InstallTimeKey + "\" can not be parsed. Current string: " + stored +
                              ". Exception: " + reason);
            return -1;
        }
        return value;
    }
    // Reached only while the key is missing. The time is saved at once, so later calls take the
    // branch above and keep the first value.
    const int64_t now = _options.serverTimeMs ? _options.serverTimeMs() : 0;
    preferences->SetString(InstallTimeKey, std::to_string(now));
    preferences->Save();
    const std::string stored = preferences->GetString(InstallTimeKey);
    // Starts as now because from_chars leaves value alone when it fails, should the text read back
    // not be a number.
    int64_t value = now;
    std::from_chars(stored.data(), stored.data() + stored.size(), value);
    Logger().Log("Installation time is set to: " + Extentions::FormatDateTime(Extentions::ToDateTime(value)));
    return value;
}

namespace {
// The lock guards the pointer to the store, not the store's own data, which has its own lock.
struct StoreSlot {
    std::mutex lock;
    std::shared_ptr<VeyraConfigStore> store;
};

VeyraConfigStore::Options WithSdkLogger(VeyraSdk& sdk, VeyraConfigStore::Options options) {
    if (!options.logger) options.logger = &sdk.Logger();
    return options;
}
} // namespace

std::shared_ptr<VeyraConfigStore> VeyraConfigs::HandleOf(VeyraSdk& sdk) {
    StoreSlot& slot = sdk.Part<StoreSlot>();
    std::lock_guard hold(slot.lock);
    if (!slot.store) slot.store = std::make_shared<VeyraConfigStore>(WithSdkLogger(sdk, {}));
    return slot.store;
}

// The reference does not keep the store alive. Across a Configure, hold the handle from HandleOf
// instead.
VeyraConfigStore& VeyraConfigs::Of(VeyraSdk& sdk) { return *HandleOf(sdk); }

std::shared_ptr<VeyraConfigStore> VeyraConfigs::Configure(VeyraSdk& sdk, VeyraConfigStore::Options options) {
    auto fresh = std::make_shared<VeyraConfigStore>(WithSdkLogger(sdk, std::move(options)));
    // Declared before the guard, since locals are destroyed in reverse order: the old store's
    // destructor then runs without the slot's lock held.
    std::shared_ptr<VeyraConfigStore> old;
    StoreSlot& slot = sdk.Part<StoreSlot>();
    std::lock_guard hold(slot.lock);
    old = std::exchange(slot.store, fresh); // goes once the lock is let go
    return fresh;
}

void VeyraConfigs::Configure(VeyraConfigStore::Options options) { Configure(VeyraSdk::Current(), std::move(options)); }

VeyraConfigStore& VeyraConfigs::Instance() { return Of(VeyraSdk::Current()); }

} // namespace VeyraSDK::Scripts
