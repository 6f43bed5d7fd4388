/*
 * Tests the Advertising component against a scripted AdvertisementService inside a running engine,
 * with simulated time instead of waiting. AdWorld wires the service, the device description and
 * the component together, and a test may script the service's answers first. The tests then
 * advance frames and compare what the component reports with the load requests the service
 * counted. The cycle under test is initialise, load, show and load again, including which failures
 * break it.
 */
#include "game/Advertising.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/services/AdvertisementService.h"
#include "engine/services/DeviceInfo.h"
#include "game/GameServices.h"

namespace game {
namespace {

using Outcome = engine::AdvertisementService::ShowOutcome;

// The engine's services hold plain pointers to `service` and `device`, so those are declared
// before the engine and outlive it.
struct AdWorld {
    std::unique_ptr<engine::AdvertisementService> service;
    std::unique_ptr<engine::DeviceInfo> device;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::LogCapture> log;
    Advertising* ads = nullptr;

    explicit AdWorld(engine::RuntimePlatform platform, std::function<void(engine::AdvertisementService&)> script = {}) {
        service = std::make_unique<engine::AdvertisementService>();
        // Runs before the engine starts, so that even the first initialisation and the first load
        // meet the scripted answers.
        if (script) {
            script(*service);
        }
        engine::DeviceInfo::Description description;
        description.platform = platform;
        device = std::make_unique<engine::DeviceInfo>(description);
        engine::EngineConfig config;
        config.consoleLog = false;
        engine = std::make_unique<engine::Engine>(config);
        log = std::make_unique<engine::LogCapture>(engine->GetLog());
        GameServices& services = GameServices::Of(*engine);
        services.advertisements = service.get();
        services.deviceInfo = device.get();
        engine->Start();
        engine::GameObject& object = engine->GetScene().CreateObject("Advertising");
        // Kept inactive while the component gets its game ids, so that they are in place by the
        // time the object is activated.
        object.SetActive(false);
        ads = &object.AddComponent<Advertising>();
        ads->androidGameId = "android-id";
        ads->iOSGameId = "ios-id";
        object.SetActive(true);
    }
    ~AdWorld() {
        engine->Quit();
        // The capture was made from the engine's log, so it is released while the engine still
        // exists.
        log.reset();
    }
    // Simulated time in frames of 0.05 s: Seconds(0.1) runs two frames and takes almost no real
    // time.
    void Seconds(double s) {
        for (double t = 0; t < s; t += 0.05) {
            engine->Frame(0.05);
        }
    }
};

TEST(AdvertisingTest, PlatformChoosesGameIdAndUnit) {
    struct Row {
        engine::RuntimePlatform platform;
        const char* gameId;
        const char* unit;
    };
    // LinuxPlayer stands for the fallback: it gets the same id and unit as Android.
    for (const Row& row : {Row{engine::RuntimePlatform::IPhonePlayer, "ios-id", "iOS_Rewarded"},
                           Row{engine::RuntimePlatform::Android, "android-id", "Android_Rewarded"},
                           Row{engine::RuntimePlatform::LinuxPlayer, "android-id", "Android_Rewarded"}}) {
        AdWorld w(row.platform);
        EXPECT_EQ(w.service->GameId(), row.gameId);
        EXPECT_FALSE(w.service->TestMode());
        w.Seconds(1.5);
        EXPECT_TRUE(w.ads->AdLoaded());
        EXPECT_TRUE(w.service->IsLoaded(row.unit));
        EXPECT_TRUE(w.log->Contains(std::string("Loading Ad: ") + row.unit));
        EXPECT_TRUE(w.log->Contains(std::string("Ad Loaded: ") + row.unit));
    }
}

TEST(AdvertisingTest, ShowOutcomes) {
    struct Row {
        const char* name;
        Outcome::Kind kind;
        bool finished;
        bool closed;
    };
    // Only a completed show earns the reward callback, while the close callback comes with all
    // three outcomes.
    for (const Row& row :
         {Row{"completed", Outcome::Kind::Completed, true, true}, Row{"skipped", Outcome::Kind::Skipped, false, true},
          Row{"unknown", Outcome::Kind::Unknown, false, true}}) {
        AdWorld w(engine::RuntimePlatform::Android, [&row](engine::AdvertisementService& s) {
            Outcome outcome;
            outcome.kind = row.kind;
            s.ScriptShow("Android_Rewarded", outcome);
        });
        w.Seconds(1.5);
        ASSERT_TRUE(w.ads->CanShowRewardedVideo()) << row.name;
        bool finished = false, closed = false;
        w.ads->ShowRewardedVideo([&]() { finished = true; }, [&]() { closed = true; });
        EXPECT_FALSE(w.ads->CanShowRewardedVideo()) << "a show is pending";
        // Long enough for the show to end but too short for the next load, so the ad is used up
        // while its replacement has already been requested.
        w.Seconds(0.1);
        EXPECT_EQ(finished, row.finished) << row.name;
        EXPECT_EQ(closed, row.closed) << row.name;
        EXPECT_FALSE(w.ads->AdLoaded()) << "used up, the next one still loading";
        const int loads = w.service->LoadRequests("Android_Rewarded");
        // One load at the start and one after the show.
        EXPECT_EQ(loads, 2) << "loaded again after the show";
        w.Seconds(1.5);
        EXPECT_TRUE(w.ads->CanShowRewardedVideo());
    }
}

TEST(AdvertisingTest, NoFillAndTimeOutRetryOtherLoadErrorsDoNot) {
    struct Row {
        engine::AdLoadError error;
        int loads;
    };
    for (const Row& row : {Row{engine::AdLoadError::NoFill, 2}, Row{engine::AdLoadError::Timeout, 2},
                           Row{engine::AdLoadError::InternalError, 1}, Row{engine::AdLoadError::InvalidArgument, 1}}) {
        AdWorld w(engine::RuntimePlatform::Android, [&row](engine::AdvertisementService& s) {
            // Only the first request gets the scripted error. A retry therefore succeeds, which is
            // why two loads also mean that an ad is ready in the end.
            s.ScriptLoad("Android_Rewarded", {row.error, 0.1});
        });
        w.Seconds(2);
        EXPECT_EQ(w.service->LoadRequests("Android_Rewarded"), row.loads) << engine::AdLoadErrorName(row.error);
        EXPECT_EQ(w.ads->AdLoaded(), row.loads == 2);
        EXPECT_TRUE(w.log->Contains(std::string("Error loading Ad Unit Android_Rewarded: ") +
                                    engine::AdLoadErrorName(row.error)));
    }
}

TEST(AdvertisingTest, AFailedShowReloadsAndKeepsTheCallbacks) {
    AdWorld w(engine::RuntimePlatform::Android, [](engine::AdvertisementService& s) {
        Outcome failed;
        failed.kind = Outcome::Kind::Failed;
        s.ScriptShow("Android_Rewarded", failed);
    });
    w.Seconds(1.5);
    bool closed = false;
    w.ads->ShowRewardedVideo([]() {}, [&]() { closed = true; });
    w.Seconds(2);
    // A failed show calls neither a reward nor a close, so the callbacks stay with the component
    // and block another show even though a new ad has been requested.
    EXPECT_FALSE(closed);
    EXPECT_EQ(w.service->LoadRequests("Android_Rewarded"), 2);
    EXPECT_FALSE(w.ads->CanShowRewardedVideo()) << "the callbacks are still pending";
    EXPECT_TRUE(w.log->Contains("Error showing Ad Unit Android_Rewarded: "));
}

TEST(AdvertisingTest, AFailedInitialisationLoadsNothing) {
    AdWorld w(engine::RuntimePlatform::Android, [](engine::AdvertisementService& s) {
        s.ScriptInitializationFailure(engine::AdInitializationError::InternalError, "down");
    });
    // As long as the retry test waits, so a load that was merely late would be counted here too.
    w.Seconds(2);
    EXPECT_EQ(w.service->LoadRequests("Android_Rewarded"), 0);
    EXPECT_FALSE(w.ads->CanShowRewardedVideo());
}

} // namespace
} // namespace game
