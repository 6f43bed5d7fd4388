// The client core against the dev stack's backend on loopback (VEYRA_SETTINGS names it):
// - one getTokenBalance call through a request handler (status lines, time-out timer, the RPC lock, the wire
//   protocol, the HTTPS transport) beside a raw libcurl POST of the same bytes on one kept-alive handle: the
//   "ratio" is ours over raw, and "rpc_us" the bare RPC client over the same transport, so the core's own
//   share (ours - rpc) shows apart from the transport's;
// - the same request through the queue, with the executor's 100 ms polling, as the SDK sees it;
// - analytics events acknowledged per second through the queue, batches of ten.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/client/PlatformClient.h"
#include "platform/client/SolvoServiceClient.h"
#include "platform/client/TokenBalanceRequestHandler.h"
#include "platform/rpc/Service.h"
#include "platform/rpc/SolvoHttpTransport.h"
#include "platform/rpc/TBinaryProtocol.h"
#include "platform/rpc/TTransport.h"

using namespace Solvo::Platform;

namespace {

// What is needed to reach the backend and log in, read from the JSON file that the environment
// variable names.
struct Stack {
    std::string host, caFile, apiKey;
    static std::optional<Stack> Load() {
        const char* path = std::getenv("VEYRA_SETTINGS");
        if (!path) return std::nullopt;
        std::ifstream in(path);
        // With exceptions turned off, a missing or malformed file gives a discarded value, which
        // is not an object, so it ends in nullopt like a missing backendHost.
        nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
        if (!json.is_object() || !json.contains("backendHost")) return std::nullopt;
        return Stack{json.value("backendHost", ""), json.value("caFile", ""), json.value("backendApiKey", "")};
    }
};

// Keeps what a call writes and stops it at the flush: the bytes of one request.
class CaptureTransport final : public Thrift::Transport::TTransport {
public:
    explicit CaptureTransport(std::string* out) : _out(out) {}
    bool IsOpen() const override { return true; }
    void OpenAsync(const std::stop_token&) override {}
    int32_t ReadAsync(uint8_t*, int32_t, int32_t, const std::stop_token&) override { return 0; }
    void WriteAsync(const uint8_t* buffer, int32_t offset, int32_t length, const std::stop_token&) override {
        _out->append(reinterpret_cast<const char*>(buffer + offset), size_t(length));
    }
    // The protocol writes a request in pieces and flushes when it is complete, so throwing here
    // leaves the whole request in the string and unwinds the call before it tries to read a reply.
    void FlushAsync(const std::stop_token&) override { throw Captured(); }
    struct Captured {};

private:
    // Not owned: the string has to outlive the transport.
    std::string* _out;
};

// Runs the real RPC client against the capturing transport, so the raw POST carries what the wire
// protocol itself produces. Only the capture signal is swallowed; any other exception reaches the
// caller.
std::string BalanceRequestBytes(const std::string& session) {
    std::string bytes;
    auto protocol = std::make_shared<Thrift::Protocol::TBinaryProtocol>(std::make_unique<CaptureTransport>(&bytes));
    VQClient::Service::Client client(protocol);
    try {
        client.getTokenBalanceAsync(session, "0x00000000000000000000000000000000000000aa", "1", std::stop_token());
    } catch (const CaptureTransport::Captured&) {
    }
    return bytes;
}

// libcurl's write callback. It has to return the full byte count, as libcurl takes a smaller one
// for a write error and aborts the transfer.
size_t Discard(char*, size_t size, size_t count, void* total) {
    *static_cast<size_t*>(total) += size * count;
    return size * count;
}

// Does the whole login in its constructor, blocking the caller: initialize, open the transport,
// wait, log in, wait. A failure does not throw but leaves ok false, which LogIn checks.
struct LoggedInClient {
    Stack stack;
    std::unique_ptr<PlatformClient> client;
    bool ok = false;

    explicit LoggedInClient(const Stack& running) : stack(running) {
        PlatformClientOptions options;
        SolvoServiceSettings service{stack.host, stack.caFile, 30000, [](const std::string&) {}};
        options.serviceFactory = SolvoServiceClient::Factory(service);
        options.console = [](const std::string&) {};
        client = std::make_unique<PlatformClient>(std::move(options));
        client->Initialize(EnvironmentMode::Live, false);
        client->OpenTransport();
        // Polls for at most 200 * 10 ms, about 2 seconds. Running out is not handled here: the
        // login is still tried, and ok tells the outcome.
        for (int i = 0; i < 200 && !client->Initialized(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        VQClient::LoginRequest request;
        request.SetApiKey(stack.apiKey);
        request.SetProperties(VQClient::SessionProperties());
        client->Login(request);
        // The login's outcome is polled in the same way, for up to 300 * 10 ms, about 3 seconds.
        for (int i = 0; i < 300 && !client->LoggedIn(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ok = client->LoggedIn();
    }
};

// A client logged in to the running dev stack; none, with the bench skipped, when there is no stack or no login.
std::unique_ptr<LoggedInClient> LogIn(benchmark::State& state) {
    const std::optional<Stack> stack = Stack::Load();
    if (!stack) {
        state.SkipWithError("VEYRA_SETTINGS does not name a running dev stack");
        return nullptr;
    }
    auto core = std::make_unique<LoggedInClient>(*stack);
    if (!core->ok) {
        state.SkipWithError("could not log in");
        return nullptr;
    }
    return core;
}

// Each iteration makes the same balance request in three ways, one after the other, so a change in
// the machine's or backend's load during the run touches all three sums.
void BM_BalanceCallThroughHandlerVsRawCurl(benchmark::State& state) {
    const std::unique_ptr<LoggedInClient> core = LogIn(state);
    if (!core) return;
    // The session ID is part of the request, so the bytes can only be made after the login. They
    // are built once and posted unchanged in each round.
    const std::string body = BalanceRequestBytes(core->client->SessionID());
    CURL* curl = curl_easy_init();
    const std::string url = SolvoServiceClient::EndPoint(core->stack.host);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-thrift");
    headers = curl_slist_append(headers, "Accept: application/x-thrift");
    size_t received = 0;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, core->stack.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // libcurl keeps this pointer without copying the data, so body must stay alive and unchanged
    // until the last transfer. The size is given explicitly because the binary request may contain
    // zero bytes, which would otherwise end it early.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    // Keeps libcurl from using signals for its time-outs, which do not go well with a process that
    // runs several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);

    Utilities::SolvoHttpTransportOptions transportOptions;
    transportOptions.caFile = core->stack.caFile;
    transportOptions.console = [](const std::string&) {};
    VQClient::Service::Client rpc(
        std::make_shared<Thrift::Protocol::TBinaryProtocol>(std::make_unique<Utilities::SolvoHttpTransport>(
            url, std::vector<Utilities::SolvoHttpTransport::Header>{}, std::string(), false, transportOptions)));
    const std::string session = core->client->SessionID();

    using Clock = std::chrono::steady_clock;
    // Summed by hand, because the library's own time per iteration covers the three calls
    // together.
    Clock::duration oursTime{}, rawTime{}, rpcTime{};
    int64_t rounds = 0;
    int failures = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // A new handler is made for each call, and making it is part of the time measured as ours.
        RequestHandlers::TokenBalanceRequestHandler handler(*core->client, "0x00000000000000000000000000000000000000aa",
                                                            "1");
        // Called directly on this thread instead of through the queue; the status is read as soon
        // as it returns.
        handler.SendRequest(std::stop_token());
        auto t1 = Clock::now();
        if (handler.Status() != RequestStatus::SuccessCompleted) ++failures;
        // The one handle is used in each round so that its connection can be kept; the first round
        // also pays for connecting and the TLS handshake.
        if (curl_easy_perform(curl) != CURLE_OK) ++failures;
        auto t2 = Clock::now();
        try {
            rpc.getTokenBalanceAsync(session, "0x00000000000000000000000000000000000000aa", "1", std::stop_token());
        } catch (const std::exception&) {
            // Counted instead of thrown, so the loop runs to its end and the cleanup below still
            // happens.
            ++failures;
        }
        auto t3 = Clock::now();
        oursTime += t1 - t0;
        rawTime += t2 - t1;
        rpcTime += t3 - t2;
        ++rounds;
    }
    // The handle refers to this list without copying it, so it is freed only after the last
    // transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    core->client->Close();
    // One failed call is enough to mark the whole run as an error, as a call that fails early
    // would distort the averages.
    if (failures) state.SkipWithError("a call failed");
    const double oursUs = std::chrono::duration<double, std::micro>(oursTime).count() / double(rounds);
    const double rawUs = std::chrono::duration<double, std::micro>(rawTime).count() / double(rounds);
    state.counters["ours_us"] = oursUs;
    state.counters["curl_us"] = rawUs;
    state.counters["rpc_us"] = std::chrono::duration<double, std::micro>(rpcTime).count() / double(rounds);
    // 1500 us for ours against 1000 us for curl gives 1.5.
    state.counters["ratio"] = oursUs / rawUs;
}
BENCHMARK(BM_BalanceCallThroughHandlerVsRawCurl)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_BalanceRequestThroughTheQueue(benchmark::State& state) {
    const std::unique_ptr<LoggedInClient> core = LogIn(state);
    if (!core) return;
    std::mutex m;
    std::condition_variable cv;
    int results = 0;
    // Runs for any status, so a failed request also ends the wait below. It refers to this
    // function's locals.
    core->client->TokenBalanceRequestResulted.Add([&](std::string, std::string, RequestStatus) {
        std::lock_guard lock(m);
        ++results;
        cv.notify_all();
    });
    for (auto _ : state) {
        // Held from reading the count until the wait releases it, so a result cannot be counted in
        // between. This needs the result to arrive on another thread: on this one, the callback
        // would block on the mutex already held.
        std::unique_lock lock(m);
        const int before = results;
        core->client->GetTokenBalances("0x00000000000000000000000000000000000000aa", "1");
        cv.wait(lock, [&] { return results > before; });
    }
    // The mutex, the condition variable and the counter are destroyed before core, which was
    // declared first, so the client is closed while the callback's references are still valid.
    core->client->Close();
}
BENCHMARK(BM_BalanceRequestThroughTheQueue)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_AnalyticsEventsAcknowledgedPerSecond(benchmark::State& state) {
    const std::unique_ptr<LoggedInClient> core = LogIn(state);
    if (!core) return;
    const int count = int(state.range(0));
    std::mutex m;
    std::condition_variable cv;
    int acknowledged = 0;
    // Raised for other kinds of request too, so the cast picks out the analytics ones. Each adds
    // the size of its batch: 100 events in batches of ten arrive as ten steps of 10.
    core->client->RequestSucceededEvent.Add([&](HandlerPtr handler) {
        if (auto* track = dynamic_cast<TrackAnalyticsEventsRequestHandler*>(handler.get())) {
            std::lock_guard lock(m);
            acknowledged += int(track->AnalyticsEvents().size());
            cv.notify_all();
        }
    });
    int round = 0;
    double seconds = 0;
    int64_t total = 0;
    for (auto _ : state) {
        std::vector<VQClient::AnalyticsEvent> events;
        for (int i = 0; i < count; ++i) {
            VQClient::AnalyticsEvent event;
            event.SetName("Bench");
            // The round and the index keep the ids within a run apart, and the random number sets
            // them apart from those of other runs.
            event.SetReplay_id("bench-" + std::to_string(std::random_device()()) + "-" + std::to_string(round) + "-" +
                               std::to_string(i));
            event.SetTimestamp(0);
            event.SetData(std::map<std::string, std::string>{{"k", "v"}});
            events.push_back(std::move(event));
        }
        ++round;
        // Started after the events are built, so only sending and acknowledging are timed.
        const auto t0 = std::chrono::steady_clock::now();
        std::unique_lock lock(m);
        // Fixed before anything is sent, so acknowledgements that arrive before the wait starts
        // still count: with 100 acknowledged so far and 100 more to send, the target is 200.
        const int target = acknowledged + count;
        // Released during the call, so the callback can count batches while the events are still
        // being handed over.
        lock.unlock();
        core->client->TrackAnalyticsEvent(events);
        lock.lock();
        cv.wait(lock, [&] { return acknowledged >= target; });
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        total += count;
    }
    core->client->Close();
    // 200 events acknowledged in 4 seconds of waiting give 50.
    state.counters["events_per_s"] = double(total) / seconds;
}
// Arg(100) is the number of events per iteration, so the two iterations send 200 in all.
BENCHMARK(BM_AnalyticsEventsAcknowledgedPerSecond)->Arg(100)->Unit(benchmark::kSecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
