#include <gtest/gtest.h>

#include <filesystem>

#include "engine/services/DeviceInfo.h"
#include "engine/services/PreferencesStore.h"
#include "engine/services/ProtectedStorage.h"
#include "engine/services/SqliteDatabase.h"
#include "platform/client/LoginDriver.h"
#include "tests/platform/client/ClientTestSupport.h"

using namespace client_test;
using VeyraSDK::Scripts::Data::UserLoginData;
using VeyraSDK::Scripts::Platform::DriverLogLevel;
using VeyraSDK::Scripts::Platform::LoginDriver;
using VeyraSDK::Scripts::Platform::LoginDriverOptions;

namespace {

// The frame loop, driven by hand: posted work waits here with its delay until the test runs it.
class ManualMainThread {
public:
    void Post(std::function<void()> work, float delay) {
        std::lock_guard lock(_mutex);
        _pending.push_back({std::move(work), delay});
    }
    // Waits for the next posted item and runs it; returns its delay.
    std::optional<float> RunNext() {
        if (!WaitFor([&] {
                std::lock_guard lock(_mutex);
                return !_pending.empty();
            }))
            return std::nullopt;
        Item item;
        {
            std::lock_guard lock(_mutex);
            item = std::move(_pending.front());
            _pending.pop_front();
        }
        item.work();
        return item.delay;
    }

    size_t Pending() {
        std::lock_guard lock(_mutex);
        return _pending.size();
    }

private:
    struct Item {
        std::function<void()> work;
        float delay = 0;
    };
    std::mutex _mutex;
    std::deque<Item> _pending;
};

class TempDir {
public:
    TempDir() {
        _path = std::filesystem::temp_directory_path() /
                ("veyra-login-" + std::to_string(::getpid()) + "-" + std::to_string(_counter++));
        std::filesystem::remove_all(_path);
        std::filesystem::create_directories(_path);
    }
    ~TempDir() { std::filesystem::remove_all(_path); }
    std::string Path() const { return _path.string(); }

private:
    static inline int _counter = 0;
    std::filesystem::path _path;
};

struct DriverRig {
    TempDir dir;
    ClientRig rig;
    engine::PreferencesStore preferences{dir.Path() + "/preferences.sqlite"};
    engine::ProtectedStorage secrets{dir.Path() + "/protected"};
    engine::DeviceInfo device{engine::DeviceInfo::Description{engine::RuntimePlatform::LinuxPlayer, "com.veyra.arena",
                                                              "1.2.0", "TestModel", "Linux 6.1"}};
    ManualMainThread mainThread;
    ConsoleLines log;
    std::unique_ptr<LoginDriver> driver;

    DriverRig() {
        LoginDriverOptions options;
        options.client = rig.client.get();
        options.preferences = &preferences;
        options.secrets = &secrets;
        options.device = &device;
        options.postToMainThread = [this](std::function<void()> work, float delay) {
            mainThread.Post(std::move(work), delay);
        };
        options.log = [this](DriverLogLevel, const std::string& text) { log.Add(text); };
        options.apiKey = [] { return std::string("veyra-dev-key"); };
        options.buildVersionCode = [] { return 123; };
        options.installationTime = [] { return int64_t(1'690'000'000'000); };
        driver = std::make_unique<LoginDriver>(std::move(options));
    }
    ~DriverRig() {
        rig.client->Close();
        driver.reset();
    }
};

} // namespace

TEST(LoginDriver, FirstLoginSendsOnlyTheKeyAndPropertiesThenSavesTheTokens) {
    DriverRig d;
    std::atomic<int> loggedIn{0};
    d.driver->SolvoPlatformLoggedIn.Add([&] { loggedIn.fetch_add(1); });
    d.driver->Init();
    EXPECT_EQ(d.mainThread.RunNext(), 1.0f); // the first login waits 1 s
    EXPECT_EQ(d.mainThread.RunNext(), 0.0f); // the success work, at once
    EXPECT_EQ(loggedIn.load(), 1);
    EXPECT_TRUE(d.driver->LoggedIn());

    VQClient::LoginRequest sent;
    {
        std::lock_guard lock(d.rig.backend->mutex);
        ASSERT_EQ(d.rig.backend->logins.size(), 1u);
        sent = d.rig.backend->logins[0];
    }
    EXPECT_TRUE(sent.isset.apiKey);
    EXPECT_EQ(sent.ApiKey(), "veyra-dev-key");
    EXPECT_TRUE(sent.isset.properties);
    // Set but absent: not sent.
    EXPECT_TRUE(sent.AuthToken().empty());
    EXPECT_TRUE(sent.VqUserID().empty());
    EXPECT_EQ(sent.Properties().Os(), VQClient::OS::Android);
    EXPECT_EQ(sent.Properties().SdkVersion(), "0.1.1");
    EXPECT_EQ(sent.Properties().Build(), 123);
    EXPECT_EQ(sent.Properties().InstallTime(), 1'690'000'000'000);
    EXPECT_EQ(sent.Properties().DeviceModel(), "TestModel");
    EXPECT_EQ(sent.Properties().BundleID(), "com.veyra.arena");

    // Tokens in protected storage only, the user id in preferences; tokens never logged.
    EXPECT_EQ(d.secrets.Get(UserLoginData::SAVE_KEY_AUTH_TOKEN), "auth-1");
    EXPECT_EQ(d.secrets.Get(UserLoginData::SAVE_KEY_DEVICE_TOKEN), "device-1");
    EXPECT_FALSE(d.preferences.HasKey(UserLoginData::SAVE_KEY_AUTH_TOKEN));
    EXPECT_EQ(d.preferences.GetString(UserLoginData::SAVE_KEY_VQ_USER_ID), "user-1");
    EXPECT_TRUE(d.log.Contains("[LOGIN] Login successful."));
    EXPECT_FALSE(d.log.Contains("auth-1"));
    EXPECT_FALSE(d.rig.console->Contains("auth-1"));
    // Nor the session id, the bearer of every later call.
    EXPECT_FALSE(d.log.Contains("session-1"));
    EXPECT_FALSE(d.rig.console->Contains("session-1"));

    // The next login sends what was saved.
    auto next = d.driver->BuildLoginRequest();
    EXPECT_EQ(next.AuthToken(), "auth-1");
    EXPECT_EQ(next.DeviceToken(), "device-1");
    EXPECT_EQ(next.VqUserID(), "user-1");
}

TEST(LoginDriver, TokensLeftInPreferencesMoveToProtectedStorage) {
    DriverRig d;
    d.preferences.SetString(UserLoginData::SAVE_KEY_AUTH_TOKEN, "old-auth");
    d.preferences.SetString(UserLoginData::SAVE_KEY_DEVICE_TOKEN, "old-device");
    d.preferences.Save();
    const auto request = d.driver->BuildLoginRequest();
    EXPECT_EQ(request.AuthToken(), "old-auth");
    EXPECT_EQ(request.DeviceToken(), "old-device");
    EXPECT_FALSE(d.preferences.HasKey(UserLoginData::SAVE_KEY_AUTH_TOKEN));
    EXPECT_FALSE(d.preferences.HasKey(UserLoginData::SAVE_KEY_DEVICE_TOKEN));
    EXPECT_EQ(d.secrets.Get(UserLoginData::SAVE_KEY_AUTH_TOKEN), "old-auth");
    EXPECT_EQ(d.secrets.Get(UserLoginData::SAVE_KEY_DEVICE_TOKEN), "old-device");
    EXPECT_EQ(d.driver->LoginData().AuthToken(), "old-auth");
}

TEST(LoginDriver, EmptyTokenInTheAnswerKeepsTheSavedOne) {
    DriverRig d;
    d.secrets.Set(UserLoginData::SAVE_KEY_AUTH_TOKEN, "kept");
    d.rig.backend->authTokenAnswer = "";
    d.driver->Init();
    d.mainThread.RunNext(); // login
    d.mainThread.RunNext(); // logged in
    EXPECT_EQ(d.secrets.Get(UserLoginData::SAVE_KEY_AUTH_TOKEN), "kept");
    EXPECT_EQ(d.secrets.Get(UserLoginData::SAVE_KEY_DEVICE_TOKEN), "device-1");
    std::lock_guard lock(d.rig.backend->mutex);
    EXPECT_EQ(d.rig.backend->logins[0].AuthToken(), "kept");
}

// Protected storage that cannot take a new token (here its database refuses every new row): the token stays the
// one the next login sends, for this run, and the failure is logged without the token.
TEST(LoginDriver, ATokenProtectedStorageRefusesIsKeptForTheRun) {
    DriverRig d;
    {
        engine::SqliteDatabase db;
        std::string error;
        ASSERT_TRUE(db.Open(d.secrets.FilePath(), &error)) << error;
        ASSERT_TRUE(db.Exec(
            "CREATE TRIGGER refuse BEFORE INSERT ON secrets BEGIN SELECT RAISE(ABORT, 'disk full'); END", &error))
            << error;
    }
    d.driver->Init();
    EXPECT_EQ(d.mainThread.RunNext(), 1.0f);
    EXPECT_EQ(d.mainThread.RunNext(), 0.0f); // the success work
    EXPECT_FALSE(d.secrets.Has(UserLoginData::SAVE_KEY_AUTH_TOKEN));
    EXPECT_TRUE(
        d.log.Contains("[LOGIN] The auth token could not be saved in protected storage; it is kept for this run."));
    EXPECT_TRUE(
        d.log.Contains("[LOGIN] The device token could not be saved in protected storage; it is kept for this run."));
    EXPECT_EQ(d.log.Count("auth-1"), 0u);

    d.driver->Login();
    ASSERT_TRUE(WaitFor([&] { return d.rig.backend->CallCount("login") == 2; }));
    std::lock_guard lock(d.rig.backend->mutex);
    EXPECT_EQ(d.rig.backend->logins[1].AuthToken(), "auth-1");
    EXPECT_EQ(d.rig.backend->logins[1].DeviceToken(), "device-1");
}

// Opening again at once would spin for as long as the transport fails: the openings wait as logins do.
TEST(LoginDriver, FailedTransportOpeningIsRepeatedAfterTheBackOff) {
    DriverRig d;
    std::atomic<int> opens{0};
    d.rig.backend->onOpen = [&](std::stop_token) {
        if (opens.fetch_add(1) < 2) throw std::runtime_error("transport down");
    };
    d.driver->Init();
    EXPECT_EQ(d.mainThread.RunNext(), 2.0f); // the second opening
    EXPECT_EQ(d.mainThread.RunNext(), 4.0f); // the third
    EXPECT_EQ(d.mainThread.RunNext(), 1.0f); // the login: failed openings do not delay it
    EXPECT_EQ(d.mainThread.RunNext(), 0.0f);
    EXPECT_TRUE(d.driver->LoggedIn());
    EXPECT_EQ(opens.load(), 3);
    EXPECT_EQ(d.driver->OpenAttempts(), 0);
    EXPECT_EQ(d.log.Count("Transport status:False"), 2u);
    EXPECT_TRUE(d.log.Contains("Transport status:True"));
}

// An RPC client that cannot be made (an unreadable CA file) is made again at each opening, on the back-off,
// with its reason logged once per attempt.
TEST(LoginDriver, AClientThatCannotBeMadeIsRetriedOnTheBackOff) {
    DriverRig d;
    d.rig.factoryFailuresLeft = 3; // Initialize's making and the first two openings' fail
    d.driver->Init();
    EXPECT_EQ(d.mainThread.RunNext(), 2.0f); // the second opening
    EXPECT_EQ(d.mainThread.RunNext(), 4.0f); // the third, which makes the client
    EXPECT_EQ(d.mainThread.RunNext(), 1.0f); // the login
    EXPECT_EQ(d.mainThread.RunNext(), 0.0f);
    EXPECT_TRUE(d.driver->LoggedIn());
    EXPECT_EQ(d.rig.servicesMade.load(), 1);
    // Initialize's attempt and the two failed openings'.
    EXPECT_EQ(d.rig.console->Count("HalvaneClient couldn't be created. Exception: no HTTP client"), 3u);
    EXPECT_EQ(d.rig.console->Count("Platform Core Initialization failed."), 2u);
}

TEST(LoginDriver, FailedLoginsWaitTwoToSixtyFourSecondsThenOne) {
    DriverRig d;
    d.rig.backend->onLogin = [](const VQClient::LoginRequest&, std::stop_token) {
        throw MakeServiceError(VQClient::ErrorCode::UnknownError);
    };
    d.driver->Init();
    std::vector<float> delays;
    for (int i = 0; i < 9; ++i) {
        auto delay = d.mainThread.RunNext();
        ASSERT_TRUE(delay.has_value());
        delays.push_back(*delay);
    }
    EXPECT_EQ(delays, (std::vector<float>{1, 2, 4, 8, 16, 32, 64, 1, 2}));
    EXPECT_FALSE(d.driver->LoggedIn());
}

TEST(LoginDriver, ExpiredSessionResetsAndLogsInAgain) {
    DriverRig d;
    std::atomic<int> resetting{0};
    std::atomic<int> loggedIn{0};
    auto closing = d.rig.CloseAtExit();
    d.driver->SolvoResetting.Add([&] { resetting.fetch_add(1); });
    d.driver->SolvoPlatformLoggedIn.Add([&] { loggedIn.fetch_add(1); });
    std::atomic<bool> expireOnce{true};
    d.rig.backend->onBalance = [&](std::stop_token) {
        if (expireOnce.exchange(false)) throw MakeServiceError(VQClient::ErrorCode::InvalidSession);
    };
    std::atomic<bool> failOtherOnce{true};
    d.rig.backend->onWindow = [&](std::stop_token) {
        if (failOtherOnce.exchange(false)) throw MakeServiceError(VQClient::ErrorCode::UnknownError);
    };
    d.driver->Init();
    d.mainThread.RunNext(); // login
    d.mainThread.RunNext(); // logged in
    ASSERT_EQ(loggedIn.load(), 1);

    d.rig.client->GetRewardingWindow("3"); // another failure does nothing here
    ASSERT_TRUE(WaitFor([&] { return d.rig.backend->CallCount("getRewardingWindow") == 2; }));
    EXPECT_EQ(resetting.load(), 0);

    d.rig.client->GetTokenBalances("0xabc", "3");
    ASSERT_TRUE(WaitFor([&] { return resetting.load() == 1; }));
    // Logged out by the transport opening that follows the reset, on the executor's thread.
    ASSERT_TRUE(WaitFor([&] { return !d.driver->LoggedIn(); }));
    EXPECT_TRUE(d.log.Contains(
        "Request:Solvo.Platform.RequestHandlers.TokenBalanceRequestHandler:status:FailedSessionExpired\nTrying To "
        "Re-Login"));
    d.mainThread.RunNext(); // login after the new transport opening
    d.mainThread.RunNext(); // logged in
    EXPECT_EQ(loggedIn.load(), 2);
    EXPECT_EQ(d.rig.backend->CallCount("login"), 2u);
    EXPECT_EQ(d.rig.backend->CallCount("open"), 2u);
    ASSERT_TRUE(WaitFor([&] { return d.rig.client->RequestQueueSnapshot().empty(); }));
    EXPECT_EQ(d.rig.backend->CallCount("getTokenBalance"), 2u);
    EXPECT_EQ(resetting.load(), 1);
}

// A login that finds the session expired takes both roads, a delayed login and a new transport opening with its
// own login; the second Login comes while the first is still unanswered and must not double the success.
TEST(LoginDriver, BothRoadsAfterAnExpiredLoginReportOneSuccess) {
    DriverRig d;
    std::atomic<int> loggedIn{0};
    std::atomic<int> logins{0};
    std::atomic<bool> release{false};
    auto closing = d.rig.CloseAtExit();
    d.driver->SolvoPlatformLoggedIn.Add([&] { loggedIn.fetch_add(1); });
    d.rig.backend->onLogin = [&](const VQClient::LoginRequest&, std::stop_token stop) {
        if (logins.fetch_add(1) == 0) throw MakeServiceError(VQClient::ErrorCode::InvalidSession);
        while (!release.load() && !stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    d.driver->Init();
    EXPECT_EQ(d.mainThread.RunNext(), 1.0f); // the first login: session expired
    EXPECT_EQ(d.mainThread.RunNext(), 2.0f); // one road's login: sent, not answered yet
    ASSERT_TRUE(WaitFor([&] { return logins.load() == 2; }));
    EXPECT_EQ(d.mainThread.RunNext(), 2.0f); // the other road's: no second request
    release = true;
    EXPECT_EQ(d.mainThread.RunNext(), 0.0f);     // the success work
    ASSERT_TRUE(d.rig.sleeper->WaitForPolls(3)); // three more passes of each loop post nothing more
    EXPECT_EQ(d.mainThread.Pending(), 0u);
    EXPECT_EQ(loggedIn.load(), 1);
    EXPECT_EQ(d.rig.backend->CallCount("login"), 2u);
    EXPECT_TRUE(d.driver->LoggedIn());
}

TEST(LoginDriver, LoginDelayTimerTable) {
    DriverRig d;
    const float expected[] = {1, 2, 4, 8, 16, 32, 64};
    for (int attempts = 0; attempts <= 6; ++attempts) {
        d.driver->SetLoginAttempts(attempts);
        EXPECT_EQ(d.driver->LoginDelayTimer(), expected[attempts]) << attempts;
    }
    d.driver->SetLoginAttempts(7);
    EXPECT_EQ(d.driver->LoginAttempts(), 0);
}
