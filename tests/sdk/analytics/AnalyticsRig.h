/*
 * Gives analytics tests a complete hub whose surroundings they control. A test sets the switches
 * and the store first, then calls Build, which hands Options to VeyraAnalytics; the sink factory
 * in them creates the cloud sink and, if wanted, the Solvo sink, and notes raw pointers to both. A
 * test may also leave that Solvo sink out and construct its own from SolvoOptions. Results are
 * read back from RecordingCloud, the captured log and the batches the fake backend received.
 */
#pragma once
// The analytics hub with its own logger, hub, login event and clocks, a recording cloud service and,
// when asked, the backend sink over a client with a fake backend.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "sdk/analytics/CloudAnalytic.h"
#include "sdk/analytics/SolvoAnalytic.h"
#include "sdk/analytics/VeyraAnalytics.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraHub.h"
#include "tests/platform/client/ClientTestSupport.h"

namespace analytics_test {

using namespace VeyraSDK::Scripts;
using namespace VeyraSDK::Scripts::Analytics;

struct RecordingCloud final : CloudAnalyticsService {
    struct Logged {
        std::string name;
        std::vector<engine::CloudParameter> parameters;
        // Tells the two LogEvent overloads apart, since a call with an empty parameter list would
        // otherwise look like a call without one.
        bool withParameters = false;
    };
    std::optional<std::string> userId;
    std::vector<std::pair<std::string, std::string>> properties;
    std::vector<Logged> events;
    int flushes = 0;

    void SetUserId(std::optional<std::string> id) override { userId = std::move(id); }
    void SetUserProperty(const std::string& n, const std::string& v) override { properties.emplace_back(n, v); }
    void LogEvent(const std::string& name) override { events.push_back({name, {}, false}); }
    void LogEvent(const std::string& name, const std::vector<engine::CloudParameter>& p) override {
        events.push_back({name, p, true});
    }
    void Flush() override { ++flushes; }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const Logged& e : events)
            out.push_back(e.name);
        return out;
    }
    // The pointer leads into the recorded event, and null means the key is absent. An index past
    // the recorded events makes at() throw.
    const engine::CloudParameter* Find(size_t index, const std::string& key) const {
        for (const engine::CloudParameter& p : events.at(index).parameters)
            if (p.name == key) return &p;
        return nullptr;
    }
};

inline std::vector<std::string> Keys(const EventParameters& p) {
    std::vector<std::string> out;
    for (const auto& e : p.Entries())
        out.push_back(e.first);
    return out;
}

struct AnalyticsRig {
    engine::Log log{false};
    engine::LogCapture capture{log};
    SdkLogger logger{&log, [] { return std::optional<bool>(true); }};
    VeyraHub hub;
    engine::Event<> loggedIn;
    std::atomic<int64_t> monotonic{0};
    int randomValue = 42;
    bool sdkActive = true;
    RecordingCloud cloud;
    client_test::ClientRig client;
    std::shared_ptr<AnalyticsQueueStore> store;
    int replayCounter = 0;
    bool withSolvo = true;
    // Non-owning: the factory in Options sets these before it gives the sinks away, and solvoSink
    // stays null when withSolvo is false.
    CloudAnalytic* cloudSink = nullptr;
    SolvoAnalytic* solvoSink = nullptr;
    std::unique_ptr<VeyraAnalytics> analytics;
    client_test::ClientRig::Closer closer = client.CloseAtExit();

    VeyraAnalyticsOptions Options() {
        VeyraAnalyticsOptions o;
        o.hub = &hub;
        o.loggedIn = &loggedIn;
        o.serverTimeMs = [this] { return client.client->ServerTimeMs(); };
        // The callbacks capture this, so a changed clock or random value shows on the next call,
        // and the rig must stay in place while the options are in use.
        o.monotonicMs = [this] { return monotonic.load(); };
        o.randomRange = [this](int, int) { return randomValue; };
        o.nftContractAddress = [] { return std::string("0xC0FFEE"); };
        o.logger = &logger;
        o.makeSinks = [this](VeyraAnalytics& a) {
            std::vector<std::unique_ptr<IAnalytic>> sinks;
            CloudAnalyticOptions c;
            c.service = &cloud;
            c.userId = [] { return std::string("vq-user"); };
            c.appVersion = "0.1.0";
            auto cloudOne = std::make_unique<CloudAnalytic>(a, c);
            cloudSink = cloudOne.get();
            sinks.push_back(std::move(cloudOne));
            if (withSolvo) {
                auto solvo = std::make_unique<SolvoAnalytic>(a, SolvoOptions());
                solvoSink = solvo.get();
                sinks.push_back(std::move(solvo));
            }
            return sinks;
        };
        return o;
    }
    SolvoAnalyticOptions SolvoOptions() {
        SolvoAnalyticOptions s;
        s.client = client.client.get();
        // Taken as it is at this moment, so a test assigns store before Build or before making its
        // own sink.
        s.store = store;
        s.isOffline = [] { return false; };
        s.isVeyraActive = [this] { return sdkActive; };
        // Counts before use: the first id is replay-1, and starting replayCounter at 100 gives
        // replay-101.
        s.newReplayId = [this] { return "replay-" + std::to_string(++replayCounter); };
        return s;
    }
    VeyraAnalytics& Build() {
        analytics = std::make_unique<VeyraAnalytics>(Options());
        return *analytics;
    }
    // The body runs before any member is destroyed, so the client closes while the store and the
    // analytics still exist.
    ~AnalyticsRig() { client.client->Close(); }

    bool Logged(const std::string& text) const { return capture.Contains(text); }
    // Every event the fake backend stored, in order.
    std::vector<Solvo::Platform::VQClient::AnalyticsEvent> BackendEvents() {
        std::vector<Solvo::Platform::VQClient::AnalyticsEvent> out;
        for (const auto& batch : client.backend->Batches())
            out.insert(out.end(), batch.begin(), batch.end());
        return out;
    }
};

} // namespace analytics_test
