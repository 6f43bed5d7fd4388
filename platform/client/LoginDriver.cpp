/*
 * Runs the client's start as a chain of events: an opened transport leads to a login, and a
 * successful login to saved tokens and the SolvoPlatformLoggedIn event. A failed opening or login
 * repeats its own step after a growing delay, while an expired session starts again from the
 * opening. The opening and login handlers first drop their subscriptions and then hand what
 * follows to Post, so waits and storage work do not hold up the client's report. Initialize has to
 * come before the first opening, because it starts the loop that sends it.
 */
#include "platform/client/LoginDriver.h"

#include <cmath>

#include "engine/services/DeviceInfo.h"
#include "platform/client/SolvoPlatformUtils.h"

namespace VeyraSDK::Scripts::Platform {

using Solvo::Platform::EnvironmentMode;
using Solvo::Platform::PlatformClient;
namespace VQClient = Solvo::Platform::VQClient;

// client, preferences and secrets are dereferenced here and must not be null; device and the
// callbacks may be left out, since each use checks them. The client must outlive the driver, whose
// destructor still unsubscribes from it.
LoginDriver::LoginDriver(LoginDriverOptions options)
    : _options(std::move(options)),
      _client(*_options.client),
      _loginData(*_options.preferences, *_options.secrets),
      _alive(std::make_shared<LoginDriver*>(this)) {}

LoginDriver::~LoginDriver() {
    _client.RequestFailedEvent.Remove(this, &LoginDriver::OnRequestFailedEvent);
    // Remove is repeated until it reports nothing more, so a doubled subscription cannot leave the
    // client calling a destroyed driver.
    while (_client.OpenTransportCompletedEvent.Remove(this, &LoginDriver::OnOpenTransportCompletedEvent)) {
    }
    while (_client.LoginSuccessfulEvent.Remove(this, &LoginDriver::OnLoginSuccessful)) {
    }
    while (_client.LoginFailedEvent.Remove(this, &LoginDriver::OnLoginFailed)) {
    }
}

void LoginDriver::Log(const std::string& text) const {
    if (_options.log) _options.log(DriverLogLevel::Info, text);
}

void LoginDriver::LogError(const std::string& text) const {
    if (_options.log) _options.log(DriverLogLevel::Error, text);
}

void LoginDriver::Post(std::function<void()> work, float delaySeconds) {
    // Without a dispatcher the work is dropped, so no login or retry follows.
    if (!_options.postToMainThread) return;
    // The weak copy lets queued work outlive the driver: once _alive is gone, lock gives null and
    // the work is skipped.
    std::weak_ptr<LoginDriver*> alive = _alive;
    _options.postToMainThread(
        [alive, work = std::move(work)] {
            if (alive.lock()) work();
        },
        delaySeconds);
}

namespace {
// Counts up to 6 and then wraps: 5 gives 6, 6 gives 0, so the wait drops from 64 seconds back to
// 1.
int32_t NextAttempt(int32_t attempts) { return attempts + 1 > LoginDriver::MAX_LOGIN_ATTEMPTS ? 0 : attempts + 1; }

// Two to the power attempts, held within 0 to 64: 1 gives 2 seconds, 3 gives 8, 6 gives 64.
float BackOffSeconds(int32_t attempts) {
    const float delay = std::pow(2.0f, float(attempts));
    return delay < 0.0f ? 0.0f : (delay > 64.0f ? 64.0f : delay);
}
} // namespace

// Wraps instead of clamping: 7 is stored as 0, not as 6.
void LoginDriver::SetLoginAttempts(int32_t value) { _loginAttempts.store(value > MAX_LOGIN_ATTEMPTS ? 0 : value); }

float LoginDriver::LoginDelayTimer() const { return BackOffSeconds(LoginAttempts()); }

std::optional<std::string> LoginDriver::Idfa() const {
    std::lock_guard lock(_idfaLock);
    return _idfa;
}

void LoginDriver::Init() { StartInitializing(); }

void LoginDriver::Dispose() { _client.Close(); }

void LoginDriver::StartInitializing() {
    Log("Initializing Solvo Platform");
    // The answer comes in its own time and nothing waits for it; a login built earlier goes out
    // without the identifier.
    if (_options.device) {
        std::weak_ptr<LoginDriver*> alive = _alive;
        _options.device->RequestAdvertisingIdentifierAsync(
            [this, alive](const std::string& id, bool tracking, const std::string& error) {
                if (alive.lock()) OnAdvertisingIdentifierResponse(id, tracking, error);
            });
    }
    // Subscribed before the client can send anything, so no expired session is missed.
    _client.RequestFailedEvent.Add(this, &LoginDriver::OnRequestFailedEvent);
    _client.Initialize(EnvironmentMode::Live, false);
    OpenTransport();
}

void LoginDriver::OnAdvertisingIdentifierResponse(const std::string& advertisingId, bool trackingEnabled,
                                                  const std::string& errormsg) {
    (void)trackingEnabled;
    (void)errormsg;
    {
        std::lock_guard lock(_idfaLock);
        _idfa = advertisingId;
    }
    Log("IDFA:" + advertisingId);
}

void LoginDriver::OpenTransport() {
    _loggedIn.store(false);
    // Subscribed once however often both roads (failed login, expired session) come here: one opening, one report.
    _client.OpenTransportCompletedEvent.Remove(this, &LoginDriver::OnOpenTransportCompletedEvent);
    _client.OpenTransportCompletedEvent.Add(this, &LoginDriver::OnOpenTransportCompletedEvent);
    _client.OpenTransport();
}

void LoginDriver::OnOpenTransportCompletedEvent(bool success) {
    _client.OpenTransportCompletedEvent.Remove(this, &LoginDriver::OnOpenTransportCompletedEvent);
    Log(std::string("Transport status:") + (success ? "True" : "False"));
    if (!success) {
        // Opening again at once would spin (an RPC client that cannot be made fails every opening at once):
        // wait as a failed login does.
        const int32_t attempts = NextAttempt(_openAttempts.load());
        // The first failure stores 1 and waits 2 seconds, the second stores 2 and waits 4.
        _openAttempts.store(attempts);
        Post([this] { OpenTransport(); }, BackOffSeconds(attempts));
        return;
    }
    // Just the opening count is cleared. The login wait follows its own count, so with no failed
    // login yet it is 1 second.
    _openAttempts.store(0);
    Post([this] { Login(); }, LoginDelayTimer());
}

VQClient::LoginRequest LoginDriver::BuildLoginRequest() {
    VQClient::LoginRequest request;
    // A callback that is not set gives an empty key or 0, and without a device its four fields are
    // not set at all.
    request.SetApiKey(_options.apiKey ? _options.apiKey() : std::string());
    request.SetAuthToken(_loginData.AuthToken());
    request.SetDeviceToken(_loginData.DeviceToken());
    request.SetVqUserID(_loginData.VqUserId());
    VQClient::SessionProperties properties;
    properties.SetSdkVersion(_options.sdkVersion);
    properties.SetBuild(_options.buildVersionCode ? _options.buildVersionCode() : 0);
    properties.SetInstallTime(_options.installationTime ? _options.installationTime() : 0);
    properties.SetIdfa(Idfa());
    if (_options.device) {
        properties.SetDeviceModel(_options.device->DeviceModel());
        properties.SetOsVersion(_options.device->OperatingSystem());
        properties.SetBundleID(_options.device->ApplicationId());
        properties.SetAppVersion(_options.device->ApplicationVersion());
    }
    properties.SetOs(VQClient::OS::Android);
    request.SetProperties(properties);
    return request;
}

void LoginDriver::Login() {
    Log("User Id:" + _loginData.VqUserId().value_or(""));
    // Built anew for each try, so a retry picks up tokens saved and an identifier received since
    // the last one.
    VQClient::LoginRequest request = BuildLoginRequest();
    // A second Login before the first is answered (both roads after a login that found the session expired)
    // queues no second request; it must not make one success count twice either.
    _client.LoginSuccessfulEvent.Remove(this, &LoginDriver::OnLoginSuccessful);
    _client.LoginFailedEvent.Remove(this, &LoginDriver::OnLoginFailed);
    _client.LoginSuccessfulEvent.Add(this, &LoginDriver::OnLoginSuccessful);
    _client.LoginFailedEvent.Add(this, &LoginDriver::OnLoginFailed);
    Log("Trying To Login");
    _client.Login(std::move(request));
}

void LoginDriver::OnLoginSuccessful() {
    _client.LoginSuccessfulEvent.Remove(this, &LoginDriver::OnLoginSuccessful);
    _client.LoginFailedEvent.Remove(this, &LoginDriver::OnLoginFailed);
    // Copied before posting, so the work below uses this login's answer even if a later one
    // replaces the client's copy.
    const VQClient::LoginResponse response = _client.LoginResponse();
    Post(
        [this, response] {
            // A token the protected storage cannot take is still the newest one: it is kept for this run.
            if (!response.AuthToken().empty() && !_loginData.SetAuthToken(response.AuthToken()))
                LogError("[LOGIN] The auth token could not be saved in protected storage; it is kept for this run.");
            // An empty field in the answer does not overwrite the saved value.
            if (!response.VqUserID().empty()) _loginData.SetVqUserId(response.VqUserID());
            if (!response.DeviceToken().empty() && !_loginData.SetDeviceToken(response.DeviceToken()))
                LogError("[LOGIN] The device token could not be saved in protected storage; it is kept for this run.");
            // The answer's own time is preferred: the client raises this event before it moves its
            // offset, so its ServerTime may still be the old one.
            const auto server = response.isset.serverTime
                                    ? Solvo::Platform::SolvoPlatformUtils::FromMilliseconds(response.ServerTime())
                                    : _client.ServerTime();
            Log("[LOGIN] Login successful. User id: " + _loginData.VqUserId().value_or("") +
                ", session id: " + Solvo::Platform::PlatformClient::HIDDEN_SESSION_ID +
                ", server time: " + Solvo::Platform::SolvoPlatformUtils::LongDate(server) + " " +
                Solvo::Platform::SolvoPlatformUtils::LongTime(server));
            // Set after the login data and before the event, so subscribers find both in place.
            _loggedIn.store(true);
            SolvoPlatformLoggedIn.Invoke();
        },
        0.0f);
}

void LoginDriver::OnLoginFailed(RequestStatus status) {
    (void)status;
    _client.LoginSuccessfulEvent.Remove(this, &LoginDriver::OnLoginSuccessful);
    _client.LoginFailedEvent.Remove(this, &LoginDriver::OnLoginFailed);
    // Counted before the delay is read, so a first failure waits 2 seconds, not 1.
    SetLoginAttempts(LoginAttempts() + 1);
    Log("Login Failed");
    _loggedIn.store(false);
    Post([this] { Login(); }, LoginDelayTimer());
}

void LoginDriver::OnRequestFailedEvent(HandlerPtr handler) {
    // Other failures are left to the client's own queue handling.
    if (!handler || handler->Status() != RequestStatus::FailedSessionExpired) return;
    LogError("Request:" + std::string(handler->ClassName()) + ":status:" +
             std::string(Solvo::Platform::RequestHandlers::ToString(handler->Status())) + "\nTrying To Re-Login");
    // Subscribers run before OpenTransport clears _loggedIn, so LoggedIn can still be true for
    // them.
    SolvoResetting.Invoke();
    OpenTransport();
}

} // namespace VeyraSDK::Scripts::Platform
