/*
 * Creates the engine's service objects, wires them together and updates some of them each frame.
 * Open loads the deployment settings, then opens the two stores in the data folder, builds the
 * rest from those settings and ends by requesting the remote settings. Later objects are given
 * earlier ones, the web client above all, so the order of creation matters. The services that log
 * share one forwarder to the engine's log. BeginFrame does the per-frame updates, and the
 * destructor saves preferences that are still unsaved.
 */
#include "engine/services/Services.h"

#include <openssl/rand.h>

#include <array>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/Uuid.h"
#include "engine/services/AdvertisementService.h"
#include "engine/services/CloudAnalyticsClient.h"
#include "engine/services/DataDir.h"
#include "engine/services/DeploymentSettings.h"
#include "engine/services/DeviceInfo.h"
#include "engine/services/PreferencesStore.h"
#include "engine/services/ProtectedStorage.h"
#include "engine/services/RemoteConfigClient.h"
#include "engine/services/RemoteSettings.h"
#include "engine/services/Resources.h"
#include "engine/services/UrlOpener.h"
#include "engine/services/WebClient.h"

namespace engine {

namespace {

// RAND_bytes returns 1 only on success. Throwing keeps an id from being made out of the
// uninitialised array.
std::string NewUuid() {
    std::array<uint8_t, 16> bytes;
    if (RAND_bytes(bytes.data(), int(bytes.size())) != 1) {
        throw std::runtime_error("no random bytes for an instance id");
    }
    return FormatUuidV4(bytes);
}

void SetError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

} // namespace

// The lambda keeps a reference to the engine and copies of _log go to the services, so the engine
// must outlive them. A level not named here goes out as an error.
Services::Services(Engine& engine)
    : _engine(engine),
      _log([&engine](ServiceLogLevel level, const std::string& text) {
          engine.GetLog().Write(level == ServiceLogLevel::Info      ? LogLevel::Info
                                : level == ServiceLogLevel::Warning ? LogLevel::Warning
                                : level == ServiceLogLevel::Notice  ? LogLevel::Notice
                                                                    : LogLevel::Error,
                                text);
      }) {}

Services::~Services() {
    // A graceful end keeps what was set, as the engine's preferences always have.
    if (_preferences != nullptr && _preferences->HasUnsavedChanges()) {
        _preferences->Save();
    }
}

// The steps that return false all come before _dataDir and the members after it are set, so a
// first call that returns false leaves no half-built set of services.
bool Services::Open(const ServicesConfig& config, std::string* error) {
    if (IsOpen()) {
        SetError(error, "services: already open");
        return false;
    }
    const std::string assetsRoot = config.assetsRoot.empty() ? Resources::FindDefaultRoot() : config.assetsRoot;
    std::string reason;
    const char* fromEnv = std::getenv(DeploymentSettings::OVERRIDE_ENV);
    // A file named in the config wins over the environment variable; with neither, an empty name
    // is passed on.
    const std::string overrideFile = !config.settingsOverride.empty() ? config.settingsOverride
                                     : fromEnv != nullptr             ? fromEnv
                                                                      : "";
    std::optional<DeploymentSettings> settings =
        DeploymentSettings::Load(assetsRoot + "/" + DeploymentSettings::DEFAULT_RESOURCE, overrideFile, &reason);
    if (!settings) {
        SetError(error, reason);
        return false;
    }
    for (const std::string& note : settings->Notes()) {
        _log.Notice(note);
    }
    // The game always starts: without a usable data folder it plays on in memory and says so once.
    const std::string dataDir = DataDir::LocateFromEnvironment(config.dataDir);
    const bool dataDirUsable = DataDir::EnsureOwnerOnly(dataDir, &reason);
    if (!dataDirUsable) {
        _log.Notice("services: " + reason + "; playing on, but progress cannot be saved");
    }
    try {
        // An empty path tells both stores that there is no usable data folder.
        _preferences = std::make_unique<PreferencesStore>(
            dataDirUsable ? dataDir + "/" + PreferencesStore::FILE_NAME : std::string(), _log);
        _protectedStorage = std::make_unique<ProtectedStorage>(
            dataDirUsable ? dataDir + "/" + ProtectedStorage::FOLDER_NAME : std::string(), _log);
    } catch (const std::exception& e) {
        // The preferences may already exist when the protected storage throws; dropping them
        // leaves both pointers null, as before the call.
        _preferences.reset();
        SetError(error, e.what());
        return false;
    }
    _dataDir = dataDirUsable ? dataDir : std::string();
    // The local settings are moved from here, so the code below reads _settings.
    _settings = std::make_unique<DeploymentSettings>(std::move(*settings));
    _resources = std::make_unique<Resources>(assetsRoot, _log);
    _remoteSettings = std::make_unique<RemoteSettings>();
    // The deployment values go in first; the fetch at the end of Open later overrides the keys it
    // brings and leaves the others.
    _remoteSettings->ApplyJson(_settings->RemoteSettingsValues());
    _deviceInfo =
        std::make_unique<DeviceInfo>(DeviceInfo::DescribeSystem(config.applicationId, config.applicationVersion));
    _deviceInfo->SetInstalledApps(_settings->InstalledWalletApps());

    WebClient::Options web;
    web.workers = config.webWorkers;
    web.caFile = _settings->CaFile();
    // Every picture the web client decodes is one the UI shows.
    web.pictureLimits = PictureLimits::ForScreen();
    web.log = _log;
    web.queue = &_engine.GetMainThreadQueue();
    // Must exist before the URL opener, the analytics and the remote configuration, which are
    // handed a pointer or reference to it.
    _webClient = std::make_unique<WebClient>(web);

    UrlOpener::Options opener;
    opener.mode = config.headless ? UrlOpener::Mode::Headless : UrlOpener::Mode::Desktop;
    opener.wallet = _settings->WalletOpener();
    opener.log = _log;
    _urlOpener = std::make_unique<UrlOpener>(opener, _webClient.get());

    _advertisements = std::make_unique<AdvertisementService>(AdvertisementService::Timing{}, _log);

    std::string instanceId = _preferences->GetString(KEY_APP_INSTANCE_ID);
    // Empty until an id has been stored. A new one is saved at once rather than at shutdown, so a
    // crash in this run does not cost the id.
    if (instanceId.empty()) {
        instanceId = NewUuid();
        _preferences->SetString(KEY_APP_INSTANCE_ID, instanceId);
        _preferences->Save();
    }
    CloudAnalyticsClient::Options cloud;
    cloud.analyticsUrl = _settings->CloudAnalyticsUrl();
    cloud.appInstanceId = instanceId;
    cloud.log = _log;
    _cloudAnalytics = std::make_unique<CloudAnalyticsClient>(cloud, *_webClient);

    RemoteConfigClient::Options remote;
    remote.url = _settings->RemoteConfigUrl();
    remote.log = _log;
    // Only created here: Open does not call its Fetch. The request below uses the same address but
    // fills _remoteSettings.
    _remoteConfig = std::make_unique<RemoteConfigClient>(remote, *_webClient);

    FetchRemoteSettings();
    return true;
}

// The remote settings service asks once at start-up; its integers arrive as one update.
void Services::FetchRemoteSettings() {
    const std::string url = _settings->RemoteConfigUrl();
    // Without an address no request is made and the deployment values stand.
    if (url.empty()) {
        return;
    }
    // The callback captures this pointer and a copy of the log instead of the Services object. The
    // pointer is raw, so _remoteSettings must stay alive for as long as the web client can still
    // run the callback.
    RemoteSettings* remote = _remoteSettings.get();
    ServiceLog log = _log;
    _webClient->Get(url, {}, [remote, log](WebRequest& request) {
        if (!request.Succeeded()) {
            log.Warning("remote settings: fetch failed: " + request.Error());
            return;
        }
        nlohmann::json parameters;
        std::string reason;
        // The version is not used here, hence the null. A failed fetch or a refused answer leaves
        // the earlier values in place and notifies no handler.
        if (!RemoteConfigClient::ParseAnswer(request.Text(), &parameters, nullptr, &reason)) {
            log.Warning("remote settings: " + reason);
            return;
        }
        remote->ApplyJson(parameters);
    });
}

MainThreadQueue& Services::GetMainThreadQueue() { return _engine.GetMainThreadQueue(); }

// The objects updated below are created in Open; without the guard a frame before that would go
// through null pointers.
void Services::BeginFrame() {
    if (!IsOpen()) {
        return;
    }
    const double delta = _engine.GetTime().UnscaledDeltaTime();
    _deviceInfo->Update();
    _advertisements->Update(delta);
    _cloudAnalytics->Update(delta);
    _urlOpener->Update();
}

} // namespace engine
