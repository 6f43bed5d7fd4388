// soak: logs in through the client core and sends N analytics events through its request queue, then prints
// how many the backend acknowledged. Failed batches the client keeps are retried by it; dropped ones are
// handed over again, as the SDK's analytics sink does.
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <random>
#include <thread>

#include "platform/client/PlatformClient.h"
#include "platform/client/SolvoServiceClient.h"
#include "tools/solvo-cli/CliCommand.h"

namespace solvo_cli {

namespace {

using namespace Solvo::Platform;

// Drives a client from one polling loop while handlers report back through shared state. The
// handlers raise needLogin, add to acknowledged and refill pending; the loop reads these to decide
// when to log in, what to submit and when to stop. pending is guarded by a mutex, while the flag
// and counters are atomic. The run ends when the count reaches the total or the time limit passes,
// and the exit code tells which.
std::string RandomTag() {
    std::random_device device;
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", device(), device());
    return text;
}

int ParseCount(const std::string& name, const std::string& text, int min) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Refuses empty text, trailing characters as in 12x, values too large for int, and numbers
    // below min. from_chars accepts neither leading spaces nor a plus sign.
    if (error != std::errc() || end != text.data() + text.size() || value < min) {
        throw CliUsageError("--" + name + " takes a whole number of at least " + std::to_string(min));
    }
    return value;
}

int RunSoak(CliContext& context, const CliArgs& args) {
    args.AllowOnly({"api-key", "events", "time-limit-s", "verbose"});
    const std::string apiKey = args.Required("api-key");
    const int total = ParseCount("events", args.Required("events"), 1);
    const int timeLimit = args.Has("time-limit-s") ? ParseCount("time-limit-s", args.Option("time-limit-s"), 1) : 300;
    const bool verbose = args.Has("verbose");
    std::ostream& err = context.err ? *context.err : std::cerr;
    std::mutex consoleLock;
    auto console = [&](const std::string& line) {
        if (!verbose) return;
        std::lock_guard lock(consoleLock);
        err << line << std::endl;
    };

    SolvoServiceSettings service;
    service.host = context.host;
    service.caFile = context.caFile;
    service.timeoutMs = context.timeoutMs;
    // Both copies of the callback refer to the same consoleLock, so service and client lines
    // cannot mix within a line.
    service.console = console;
    PlatformClientOptions options;
    options.serviceFactory = SolvoServiceClient::Factory(service);
    options.console = console;
    PlatformClient client(std::move(options));

    std::mutex lock;
    std::deque<VQClient::AnalyticsEvent> pending;
    std::atomic<int> acknowledged{0};
    std::atomic<bool> needLogin{true};
    const std::string tag = RandomTag();
    for (int i = 0; i < total; ++i) {
        VQClient::AnalyticsEvent event;
        event.SetName("Soak");
        // The random tag keeps ids of separate runs apart, and the index keeps them distinct
        // within a run.
        event.SetReplay_id("soak-" + tag + "-" + std::to_string(i));
        event.SetTimestamp(0);
        event.SetData(std::map<std::string, std::string>{{"index", std::to_string(i)}});
        event.SetIsOffline(false);
        pending.push_back(std::move(event));
    }
    client.RequestFailedEvent.Add([&](HandlerPtr handler) {
        if (handler->Status() == RequestStatus::FailedSessionExpired) needLogin = true;
    });
    const TrackOwner owner = MakeTrackOwner([&](const TrackResult& result) {
        if (result.status == RequestStatus::SuccessCompleted) {
            acknowledged.fetch_add(int(result.events.size()));
            return;
        }
        // Queueing kept events here as well would submit them twice, and the count could then pass
        // the total, which the exit code compares for equality.
        if (result.kept) return;
        std::lock_guard guard(lock);
        for (const auto& event : result.events)
            pending.push_back(event);
    });
    // -1 means no login has failed yet.
    std::atomic<int> lastLoginFailure{-1};
    client.LoginFailedEvent.Add([&](RequestStatus status) {
        lastLoginFailure = int(status);
        needLogin = true;
    });

    VQClient::LoginRequest request;
    request.SetApiKey(apiKey);
    VQClient::SessionProperties properties;
    properties.SetOs(VQClient::OS::Android);
    properties.SetSdkVersion("solvo-cli soak");
    properties.SetBundleID("solvo-cli");
    request.SetProperties(properties);

    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(timeLimit);
    auto nextLogin = start;
    // The handlers are attached before this point, so no early failure goes unheard.
    client.Initialize(EnvironmentMode::Live, context.debug);
    client.OpenTransport();
    while (acknowledged.load() < total && std::chrono::steady_clock::now() < deadline) {
        const auto now = std::chrono::steady_clock::now();
        if (client.Initialized() && !client.LoggedIn() && needLogin.load() && now >= nextLogin) {
            // Cleared before the call, so a failure reported while Login is still running can
            // raise it again without being overwritten.
            needLogin = false;
            // Limits attempts to one a second; the first is immediate because nextLogin begins at
            // start.
            nextLogin = now + std::chrono::seconds(1);
            client.Login(request);
        }
        std::vector<VQClient::AnalyticsEvent> batch;
        {
            // The lock covers only the draining. The result handler takes the same mutex, so
            // holding it during TrackAnalyticsEvent would deadlock if the handler ran on this
            // thread. The first pass takes all the events at once, whether or not login has
            // finished.
            std::lock_guard guard(lock);
            while (!pending.empty()) {
                batch.push_back(std::move(pending.front()));
                pending.pop_front();
            }
        }
        if (!batch.empty()) client.TrackAnalyticsEvent(batch, owner);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Time and login state are taken before Close, so shutdown affects neither. 500 events in 2
    // seconds print as 2.00 s (250.0 events/s).
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool loggedIn = client.LoggedIn();
    client.Close();
    char rate[64];
    std::snprintf(rate, sizeof rate, "%.2f s (%.1f events/s)", seconds,
                  seconds > 0 ? acknowledged.load() / seconds : 0.0);
    *context.out << "Acknowledged: " << acknowledged.load() << " of " << total << " events in " << rate << std::endl;
    // The login hint appears only if the run fell short, ended logged out and saw a login fail; an
    // earlier failure followed by a successful login stays unmentioned.
    if (acknowledged.load() < total && !loggedIn && lastLoginFailure.load() >= 0) {
        err << "Not logged in; the last login ended " << ToString(RequestStatus(lastLoginFailure.load())) << std::endl;
    }
    return acknowledged.load() == total ? 0 : 1;
}

const CliRegistration SOAK{{"soak", "soak --api-key K --events N [--time-limit-s S] [--verbose]", &RunSoak}};

} // namespace

} // namespace solvo_cli
