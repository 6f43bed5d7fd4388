#pragma once
// Fakes for the client core: a hand-set clock, a sleeper that records every wait and returns at once (or
// holds a wait until it is stopped), a scripted backend and a console that keeps its lines.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/client/Clock.h"
#include "platform/client/ISolvoService.h"
#include "platform/client/PlatformClient.h"
#include "platform/rpc/OperationCanceledException.h"
#include "platform/rpc/ServiceError.h"

namespace client_test {

using namespace Solvo::Platform;
using Solvo::Platform::VQClient::AnalyticsEvent;

class FakeClock final : public IClock {
public:
    explicit FakeClock(int64_t now = 1'700'000'000'000) : _now(now) {}
    int64_t UtcNowMs() const override { return _now.load(); }
    void Set(int64_t now) { _now.store(now); }
    void Advance(int64_t ms) { _now.fetch_add(ms); }

private:
    std::atomic<int64_t> _now;
};

// Polls (100 ms) take a short real pause so the loops do not spin; other waits are recorded and return at once,
// except those of holdMs or longer, which last until their stop token fires (a time-out that never comes). The
// time-out timer asks for what is left of its 30 s, a little less once real time has passed; every other wait
// (back-offs up to 16 s) is shorter than holdMs.
class RecordingSleeper final : public ISleeper {
public:
    std::atomic<int64_t> holdMs{20000};

    // While set, waits of holdMs end as run out, those in progress too: every time-out fires.
    std::atomic<bool> fireTimeouts{false};

    bool SleepFor(Milliseconds duration, std::stop_token stop) override {
        if (stop.stop_requested()) return false;
        if (duration == PlatformClient::POLL_INTERVAL) {
            {
                std::lock_guard lock(_mutex);
                ++_polls[std::this_thread::get_id()];
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            return !stop.stop_requested();
        }
        {
            std::lock_guard lock(_mutex);
            _waits.push_back(duration.count());
        }
        if (duration.count() >= holdMs.load()) {
            // The flag is a plain atomic the tests set: a held wait looks at it every millisecond.
            std::unique_lock lock(_holdMutex);
            while (!fireTimeouts.load()) {
                _held.wait_for(lock, stop, std::chrono::milliseconds(1), [] { return false; });
                if (stop.stop_requested()) return false;
            }
            return true;
        }
        return !stop.stop_requested();
    }
    // Every recorded wait other than the time-out timers'.
    std::vector<int64_t> Waits() const {
        std::lock_guard lock(_mutex);
        std::vector<int64_t> out;
        for (int64_t w : _waits)
            if (w < holdMs.load()) out.push_back(w);
        return out;
    }
    // Waits until every loop that has polled so far has polled passes more times: whatever those passes would
    // have done is done, without guessing at a real pause.
    bool WaitForPolls(int64_t passes) {
        std::map<std::thread::id, int64_t> from;
        {
            std::lock_guard lock(_mutex);
            from = _polls;
        }
        return WaitForCondition([&] {
            std::lock_guard lock(_mutex);
            for (const auto& [thread, count] : from)
                if (_polls[thread] < count + passes) return false;
            return true;
        });
    }
    void Clear() {
        std::lock_guard lock(_mutex);
        _waits.clear();
    }
    // The poll waits the calling thread has made so far: which pass of its loop it is in.
    int64_t PollsOfThisThread() const {
        std::lock_guard lock(_mutex);
        const auto it = _polls.find(std::this_thread::get_id());
        return it == _polls.end() ? 0 : it->second;
    }

private:
    static bool WaitForCondition(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return true;
    }

    mutable std::mutex _mutex;
    std::vector<int64_t> _waits;
    std::map<std::thread::id, int64_t> _polls; // poll waits per loop thread
    std::mutex _holdMutex;
    std::condition_variable_any _held;
};

class ConsoleLines {
public:
    void Add(const std::string& line) {
        std::lock_guard lock(_mutex);
        _lines.push_back(line);
    }
    bool Contains(const std::string& text) const {
        std::lock_guard lock(_mutex);
        return std::any_of(_lines.begin(), _lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    size_t Count(const std::string& text) const {
        std::lock_guard lock(_mutex);
        return size_t(std::count_if(_lines.begin(), _lines.end(),
                                    [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
    std::vector<std::string> Lines() const {
        std::lock_guard lock(_mutex);
        return _lines;
    }

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
};

inline VQClient::ServiceError MakeServiceError(VQClient::ErrorCode code, const std::string& msg = "failed") {
    VQClient::ServiceError error;
    error.SetCode(code);
    error.SetMsg(msg);
    return error;
}

// The backend as the tests script it. Each call runs the matching hook when set, else answers well.
// Calls are recorded; any hook may block on the token (a backend that does not answer).
struct FakeBackend {
    std::mutex mutex;
    std::vector<std::string> calls;                        // call names in order
    std::vector<std::vector<AnalyticsEvent>> trackBatches; // events of every trackEvents call
    std::vector<std::pair<std::string, std::string>> balanceArgs;
    std::vector<std::string> windowArgs;
    std::vector<VQClient::LoginRequest> logins;
    std::atomic<int> sessionCounter{0};
    std::atomic<int64_t> serverTime{1'700'000'000'000};
    std::atomic<bool> sendServerTime{true}; // false: the login answer leaves serverTime unset
    std::string authTokenAnswer = "auth-1"; // set before the client runs

    std::function<void(std::stop_token)> onOpen;
    std::function<void(const VQClient::LoginRequest&, std::stop_token)> onLogin;
    std::function<bool(const std::vector<AnalyticsEvent>&, std::stop_token)> onTrack; // answer
    std::function<void(std::stop_token)> onBalance;
    std::function<void(std::stop_token)> onWindow;
    std::atomic<int> disposeCount{0};

    size_t CallCount(const std::string& name) {
        std::lock_guard lock(mutex);
        return size_t(std::count(calls.begin(), calls.end(), name));
    }
    std::vector<std::vector<AnalyticsEvent>> Batches() {
        std::lock_guard lock(mutex);
        return trackBatches;
    }
};

class FakeService final : public ISolvoService {
public:
    explicit FakeService(std::shared_ptr<FakeBackend> backend) : _b(std::move(backend)) {}

    void OpenTransport(std::stop_token stop) override {
        Record("open");
        if (_b->onOpen) _b->onOpen(stop);
    }
    VQClient::LoginResponse Login(const VQClient::LoginRequest& req, std::stop_token stop) override {
        {
            std::lock_guard lock(_b->mutex);
            _b->calls.push_back("login");
            _b->logins.push_back(req);
        }
        if (_b->onLogin) _b->onLogin(req, stop);
        VQClient::LoginResponse response;
        response.SetSessionID("session-" + std::to_string(++_b->sessionCounter));
        response.SetVqUserID("user-1");
        response.SetAuthToken(_b->authTokenAnswer);
        response.SetDeviceToken("device-1");
        response.SetNewUser(true);
        if (_b->sendServerTime.load()) response.SetServerTime(_b->serverTime.load());
        return response;
    }
    bool TrackEvents(const std::string&, const std::vector<AnalyticsEvent>& events, std::stop_token stop) override {
        Record("trackEvents");
        const bool answer = _b->onTrack ? _b->onTrack(events, stop) : true;
        if (answer) {
            std::lock_guard lock(_b->mutex);
            _b->trackBatches.push_back(events);
        }
        return answer;
    }
    VQClient::TokenBalance GetTokenBalance(const std::string&, const std::string& wallet, const std::string& nft,
                                           std::stop_token stop) override {
        {
            std::lock_guard lock(_b->mutex);
            _b->calls.push_back("getTokenBalance");
            _b->balanceArgs.emplace_back(wallet, nft);
        }
        if (_b->onBalance) _b->onBalance(stop);
        VQClient::TokenBalance balance;
        balance.SetNftID(nft);
        balance.SetTokens("balance-of-" + nft);
        return balance;
    }
    VQClient::RewardingWindow GetRewardingWindow(const std::string&, const std::string& nft,
                                                 std::stop_token stop) override {
        {
            std::lock_guard lock(_b->mutex);
            _b->calls.push_back("getRewardingWindow");
            _b->windowArgs.push_back(nft);
        }
        if (_b->onWindow) _b->onWindow(stop);
        VQClient::RewardingWindow window;
        window.SetNftID(nft);
        window.SetSecs(3600);
        return window;
    }
    void Dispose() override { _b->disposeCount.fetch_add(1); }

private:
    void Record(const char* name) {
        std::lock_guard lock(_b->mutex);
        _b->calls.emplace_back(name);
    }
    std::shared_ptr<FakeBackend> _b;
};

// Blocks until the token fires, then fails as a cancelled call does.
inline void BlockUntilStopped(std::stop_token stop) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    cv.wait(lock, stop, [] { return false; });
    throw Solvo::Platform::Thrift::OperationCanceledException();
}

// Polls a condition for up to a few real seconds.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return condition();
}

inline std::vector<AnalyticsEvent> MakeEvents(int count, int first = 0) {
    std::vector<AnalyticsEvent> events;
    for (int i = 0; i < count; ++i) {
        AnalyticsEvent event;
        event.SetName("Level_Start");
        event.SetReplay_id("replay-" + std::to_string(first + i));
        event.SetTimestamp(1000 + first + i);
        event.SetData(std::map<std::string, std::string>{{"level", std::to_string(first + i)}});
        events.push_back(std::move(event));
    }
    return events;
}

// One client over a fake backend, with its fakes at hand.
struct ClientRig {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<RecordingSleeper> sleeper = std::make_shared<RecordingSleeper>();
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
    std::shared_ptr<ConsoleLines> console = std::make_shared<ConsoleLines>();
    std::atomic<int> servicesMade{0};
    std::atomic<bool> factoryThrows{false};
    std::atomic<int> factoryFailuresLeft{0}; // the next so many makings fail
    std::unique_ptr<PlatformClient> client;

    ClientRig() {
        PlatformClientOptions options;
        options.clock = clock;
        options.sleeper = sleeper;
        options.console = [c = console](const std::string& line) { c->Add(line); };
        options.serviceFactory = [this](bool) -> std::unique_ptr<ISolvoService> {
            if (factoryThrows.load() || factoryFailuresLeft.fetch_sub(1) > 0)
                throw std::runtime_error("no HTTP client");
            servicesMade.fetch_add(1);
            return std::make_unique<FakeService>(backend);
        };
        client = std::make_unique<PlatformClient>(std::move(options));
    }
    ~ClientRig() { client.reset(); }

    // Declared after the state a test's subscribers touch, it stops the loops before that state goes.
    struct Closer {
        PlatformClient* client;
        ~Closer() { client->Close(); }
    };
    [[nodiscard]] Closer CloseAtExit() { return Closer{client.get()}; }

    // Initialize, open the transport and log in, as the login driver would.
    bool LogIn() {
        client->Initialize(EnvironmentMode::Live, false);
        client->OpenTransport();
        if (!WaitFor([&] { return client->Initialized(); })) return false;
        // The offset moves after the login is reported: its "Delta Time" line says it has, so a test that sets
        // the clock next does not race it.
        const size_t offsets = console->Count("Delta Time: ");
        client->Login(VQClient::LoginRequest());
        return WaitFor([&] {
            return client->LoggedIn() && client->QueueExecutorRunning() && console->Count("Delta Time: ") > offsets;
        });
    }
};

} // namespace client_test
