#pragma once
// Brings the SDK onto the backend and keeps it there: starts the client, opens the transport, logs in with the
// device's description and the saved login data, saves the returned tokens, retries failed logins with a
// growing delay and logs in again after an expired session. VQPlatformController is the process-wide face of
// one LoginDriver; tests build their own with a client, stores and a hand-driven main thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "platform/client/PlatformClient.h"
#include "platform/client/UserLoginData.h"

namespace engine {
class DeviceInfo;
}

namespace VeyraSDK::Scripts::Platform {

using Solvo::Platform::HandlerPtr;
using Solvo::Platform::RequestStatus;

enum class DriverLogLevel { Info, Warning, Error };

struct LoginDriverOptions {
    Solvo::Platform::PlatformClient* client = nullptr;
    engine::PreferencesStore* preferences = nullptr;
    engine::ProtectedStorage* secrets = nullptr;
    engine::DeviceInfo* device = nullptr;
    // Hands work to the frame loop after the given delay in seconds (the SDK's dispatcher).
    std::function<void(std::function<void()>, float delaySeconds)> postToMainThread;
    // The SDK logger's channels.
    std::function<void(DriverLogLevel, const std::string&)> log;
    // From the configuration records.
    std::function<std::string()> apiKey;
    std::function<int32_t()> buildVersionCode;
    std::function<int64_t()> installationTime;
    std::string sdkVersion = "0.1.1";
};

class LoginDriver {
public:
    static constexpr int MAX_LOGIN_ATTEMPTS = 6;

    explicit LoginDriver(LoginDriverOptions options);
    ~LoginDriver();
    LoginDriver(const LoginDriver&) = delete;
    LoginDriver& operator=(const LoginDriver&) = delete;

    engine::Event<> SolvoPlatformLoggedIn;
    engine::Event<> SolvoResetting;

    void Init();
    void Dispose();
    void OpenTransport();
    void Login();

    bool LoggedIn() const { return _loggedIn.load(); }
    int32_t LoginAttempts() const { return _loginAttempts.load(); }
    void SetLoginAttempts(int32_t value);
    // 2 to the power LoginAttempts, clamped to 0..64 seconds.
    float LoginDelayTimer() const;
    // Consecutive failed transport openings, on the same back-off as the logins (kept in 0 to 6).
    int32_t OpenAttempts() const { return _openAttempts.load(); }
    std::optional<std::string> Idfa() const;
    Data::UserLoginData& LoginData() { return _loginData; }

    // Subscribed to the client.
    void OnOpenTransportCompletedEvent(bool success);
    void OnLoginSuccessful();
    void OnLoginFailed(RequestStatus status);
    void OnRequestFailedEvent(HandlerPtr handler);
    void OnAdvertisingIdentifierResponse(const std::string& advertisingId, bool trackingEnabled,
                                         const std::string& errormsg);

    // The request Login sends; public so tests can look at it without a backend.
    Solvo::Platform::VQClient::LoginRequest BuildLoginRequest();

private:
    void StartInitializing();
    void Log(const std::string& text) const;
    void LogError(const std::string& text) const;
    void Post(std::function<void()> work, float delaySeconds);

    LoginDriverOptions _options;
    Solvo::Platform::PlatformClient& _client;
    Data::UserLoginData _loginData;
    std::atomic<bool> _loggedIn{false};
    std::atomic<int32_t> _loginAttempts{0};
    std::atomic<int32_t> _openAttempts{0};
    mutable std::mutex _idfaLock;
    std::optional<std::string> _idfa;
    // Alive while the driver is: posted work checks it, so nothing runs after the driver is gone.
    std::shared_ptr<LoginDriver*> _alive;
};

} // namespace VeyraSDK::Scripts::Platform
