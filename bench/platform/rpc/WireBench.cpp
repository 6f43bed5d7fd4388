// Encode plus decode on the wire, ours beside Apache Thrift's C++ library in the same run. The "ratio"
// counter is our time over theirs for the same work (at or below 1.0: ours is no slower).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stop_token>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "Service.h"
#include "veyra_service_types.h"

#include "platform/rpc/AnalyticsEvent.h"
#include "platform/rpc/LoginRequest.h"
#include "platform/rpc/LoginResponse.h"
#include "platform/rpc/TBinaryProtocol.h"
#include "platform/rpc/TMemoryTransport.h"

namespace {

namespace ours = Solvo::Platform::VQClient;
namespace ref = veyra_reference;
using Solvo::Platform::Thrift::Protocol::TBinaryProtocol;
using Solvo::Platform::Thrift::Protocol::TField;
using Solvo::Platform::Thrift::Protocol::TList;
using Solvo::Platform::Thrift::Protocol::TMessage;
using Solvo::Platform::Thrift::Protocol::TStruct;
using Solvo::Platform::Thrift::Protocol::TType;
using Solvo::Platform::Thrift::Protocol::Entities::TMessageType;
using Solvo::Platform::Thrift::Transport::TMemoryTransport;

const std::stop_token NONE;
const int EVENTS = 10;
const int ENTRIES = 8;

// ---- the same values on both sides ----

ours::LoginRequest OurRequest() {
    ours::SessionProperties p;
    p.SetOs(ours::OS::Android);
    p.SetIdfa("6f1c9a2e-3b7d-4e8f-9a0b-1c2d3e4f5a6b");
    p.SetSdkVersion("1.4.2");
    p.SetAppVersion("2.0.7");
    p.SetBundleID("com.veyra.arena");
    p.SetBuild(207);
    p.SetInstallTime(1700000000000);
    p.SetDeviceModel("Pixel 7");
    p.SetOsVersion("Android 14");
    ours::LoginRequest r;
    r.SetApiKey("veyra-dev-key");
    r.SetVqUserID("vq-0b9f2c4e-8d1a-4f3b-9e6c-5a7d8b0c1e2f");
    r.SetAuthToken("N-563UdomSIx4U94p85V0oAjAitT7xK3dEWclh94xbU");
    r.SetDeviceToken("jFJasVaQoDrWQgXmRsRYQMG5zMFKKpZa7s8SFwgclBs");
    r.SetProperties(p);
    return r;
}

ref::LoginRequest RefRequest() {
    ref::SessionProperties p;
    p.__set_os(ref::OS::Android);
    p.__set_idfa("6f1c9a2e-3b7d-4e8f-9a0b-1c2d3e4f5a6b");
    p.__set_sdkVersion("1.4.2");
    p.__set_appVersion("2.0.7");
    p.__set_bundleID("com.veyra.arena");
    p.__set_build(207);
    p.__set_installTime(1700000000000);
    p.__set_deviceModel("Pixel 7");
    p.__set_osVersion("Android 14");
    ref::LoginRequest r;
    r.__set_apiKey("veyra-dev-key");
    r.__set_vqUserID("vq-0b9f2c4e-8d1a-4f3b-9e6c-5a7d8b0c1e2f");
    r.__set_authToken("N-563UdomSIx4U94p85V0oAjAitT7xK3dEWclh94xbU");
    r.__set_deviceToken("jFJasVaQoDrWQgXmRsRYQMG5zMFKKpZa7s8SFwgclBs");
    r.__set_properties(p);
    return r;
}

ours::LoginResponse OurResponse() {
    ours::LoginResponse r;
    r.SetSessionID("caf9474d0488ffbc5cbadaa8b5656263");
    r.SetNewUser(false);
    r.SetVqUserID("vq-0b9f2c4e-8d1a-4f3b-9e6c-5a7d8b0c1e2f");
    r.SetAuthToken("Q-1bA9xYkLmN0pQrStUvWxYz0123456789abcdefGHI");
    r.SetDeviceToken("zZyYxXwWvVuUtTsSrRqQpPoOnNmMlLkKjJiIhHgGfFe");
    r.SetServerTime(1797991320764);
    r.SetBatchSize(10);
    r.SetDebugPanel(false);
    return r;
}

ref::LoginResponse RefResponse() {
    ref::LoginResponse r;
    r.__set_sessionID("caf9474d0488ffbc5cbadaa8b5656263");
    r.__set_newUser(false);
    r.__set_vqUserID("vq-0b9f2c4e-8d1a-4f3b-9e6c-5a7d8b0c1e2f");
    r.__set_authToken("Q-1bA9xYkLmN0pQrStUvWxYz0123456789abcdefGHI");
    r.__set_deviceToken("zZyYxXwWvVuUtTsSrRqQpPoOnNmMlLkKjJiIhHgGfFe");
    r.__set_serverTime(1797991320764);
    r.__set_batchSize(10);
    r.__set_debugPanel(false);
    return r;
}

std::map<std::string, std::string> EventData(int n) {
    std::map<std::string, std::string> data;
    const char* keys[ENTRIES] = {"owner_address",    "scholar_address", "selected_nft_id", "nft_rewardable",
                                 "contract_address", "play_time",       "level",           "build"};
    for (int i = 0; i < ENTRIES; ++i) {
        data[keys[i]] = i < 2 || i == 4 ? "0x1111111111111111111111111111111111111111" : std::to_string(n * 31 + i);
    }
    return data;
}

std::vector<ours::AnalyticsEvent> OurEvents() {
    std::vector<ours::AnalyticsEvent> events;
    for (int n = 0; n < EVENTS; ++n) {
        ours::AnalyticsEvent e;
        e.SetName("Level_Completed");
        e.SetTimestamp(1797991320764 + n);
        e.SetData(EventData(n));
        e.SetReplay_id("248d4c25-0a4e-4c37-b071-5db21172c3" + std::to_string(10 + n));
        e.SetGameSessionID(1797991000000);
        e.SetIsOffline(false);
        events.push_back(e);
    }
    return events;
}

std::vector<ref::AnalyticsEvent> RefEvents() {
    std::vector<ref::AnalyticsEvent> events;
    for (int n = 0; n < EVENTS; ++n) {
        ref::AnalyticsEvent e;
        e.__set_name("Level_Completed");
        e.__set_timestamp(1797991320764 + n);
        e.__set_data(EventData(n));
        e.__set_replay_id("248d4c25-0a4e-4c37-b071-5db21172c3" + std::to_string(10 + n));
        e.__set_gameSessionID(1797991000000);
        e.__set_isOffline(false);
        events.push_back(e);
    }
    return events;
}

// ---- one unit of work per side ----

class Ours {
public:
    Ours() {
        auto owned = std::make_unique<TMemoryTransport>();
        memory = owned.get();
        memory->SetRecordFlushes(false);
        protocol = std::make_unique<TBinaryProtocol>(std::move(owned));
    }

    void LoginPair(const ours::LoginRequest& request, const ours::LoginResponse& response) {
        request.WriteAsync(*protocol, NONE);
        response.WriteAsync(*protocol, NONE);
        memory->Loopback();
        ours::LoginRequest readRequest;
        readRequest.ReadAsync(*protocol, NONE);
        ours::LoginResponse readResponse;
        readResponse.ReadAsync(*protocol, NONE);
        benchmark::DoNotOptimize(readRequest);
        benchmark::DoNotOptimize(readResponse);
    }

    // The call as the client writes it, then read back as a server would.
    void TrackEventsCall(const std::string& session, const std::vector<ours::AnalyticsEvent>& events) {
        static const TStruct ARGS{"trackEvents_args"};
        TBinaryProtocol& p = *protocol;
        p.WriteMessageBeginAsync(TMessage{"trackEvents", TMessageType::Call, 1}, NONE);
        p.WriteStructBeginAsync(ARGS, NONE);
        p.WriteFieldBeginAsync(TField{"sessionID", TType::String, 1}, NONE);
        p.WriteStringAsync(session, NONE);
        p.WriteFieldEndAsync(NONE);
        p.WriteFieldBeginAsync(TField{"events", TType::List, 2}, NONE);
        p.WriteListBeginAsync(TList{TType::Struct, static_cast<int32_t>(events.size())}, NONE);
        for (const ours::AnalyticsEvent& event : events) {
            event.WriteAsync(p, NONE);
        }
        p.WriteListEndAsync(NONE);
        p.WriteFieldEndAsync(NONE);
        p.WriteFieldStopAsync(NONE);
        p.WriteStructEndAsync(NONE);
        p.WriteMessageEndAsync(NONE);
        memory->Loopback();

        const TMessage message = p.ReadMessageBeginAsync(NONE);
        std::string readSession;
        std::vector<ours::AnalyticsEvent> readEvents;
        p.ReadStructBeginAsync(NONE);
        for (;;) {
            const TField field = p.ReadFieldBeginAsync(NONE);
            if (field.Type == TType::Stop) {
                break;
            }
            if (field.ID == 1) {
                readSession = p.ReadStringAsync(NONE);
            } else {
                const TList list = p.ReadListBeginAsync(NONE);
                readEvents.resize(static_cast<size_t>(list.Count));
                for (ours::AnalyticsEvent& event : readEvents) {
                    event.ReadAsync(p, NONE);
                }
                p.ReadListEndAsync(NONE);
            }
            p.ReadFieldEndAsync(NONE);
        }
        p.ReadStructEndAsync(NONE);
        p.ReadMessageEndAsync(NONE);
        benchmark::DoNotOptimize(message);
        benchmark::DoNotOptimize(readEvents);
    }

private:
    TMemoryTransport* memory;
    std::unique_ptr<TBinaryProtocol> protocol;
};

class Reference {
public:
    Reference()
        : buffer(std::make_shared<apache::thrift::transport::TMemoryBuffer>()),
          protocol(std::make_shared<apache::thrift::protocol::TBinaryProtocol>(buffer)) {}

    void LoginPair(const ref::LoginRequest& request, const ref::LoginResponse& response) {
        buffer->resetBuffer();
        request.write(protocol.get());
        response.write(protocol.get());
        ref::LoginRequest readRequest;
        readRequest.read(protocol.get());
        ref::LoginResponse readResponse;
        readResponse.read(protocol.get());
        buffer->readEnd(); // as a Thrift client does after each message
        benchmark::DoNotOptimize(readRequest);
        benchmark::DoNotOptimize(readResponse);
    }

    void TrackEventsCall(const std::string& session, const std::vector<ref::AnalyticsEvent>& events) {
        buffer->resetBuffer();
        protocol->writeMessageBegin("trackEvents", apache::thrift::protocol::T_CALL, 1);
        ref::Service_trackEvents_pargs args;
        args.sessionID = &session;
        args.events = &events;
        args.write(protocol.get());
        protocol->writeMessageEnd();

        std::string name;
        apache::thrift::protocol::TMessageType type;
        int32_t seq = 0;
        protocol->readMessageBegin(name, type, seq);
        ref::Service_trackEvents_args readArgs;
        readArgs.read(protocol.get());
        protocol->readMessageEnd();
        buffer->readEnd();
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(readArgs);
    }

private:
    std::shared_ptr<apache::thrift::transport::TMemoryBuffer> buffer;
    std::shared_ptr<apache::thrift::protocol::TBinaryProtocol> protocol;
};

// Runs both sides in alternating batches within each iteration and reports their times and the ratio.
template <typename RunOurs, typename RunReference>
void Compare(benchmark::State& state, RunOurs runOurs, RunReference runReference) {
    const int batch = 64;
    using Clock = std::chrono::steady_clock;
    Clock::duration oursTime{};
    Clock::duration referenceTime{};
    int64_t rounds = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        for (int i = 0; i < batch; ++i) {
            runOurs();
        }
        const auto b = Clock::now();
        for (int i = 0; i < batch; ++i) {
            runReference();
        }
        const auto c = Clock::now();
        oursTime += b - a;
        referenceTime += c - b;
        rounds += batch;
    }
    const double oursNs = std::chrono::duration<double, std::nano>(oursTime).count() / static_cast<double>(rounds);
    const double referenceNs =
        std::chrono::duration<double, std::nano>(referenceTime).count() / static_cast<double>(rounds);
    state.counters["ours_ns"] = oursNs;
    state.counters["thrift_ns"] = referenceNs;
    state.counters["ratio"] = oursNs / referenceNs;
}

void BM_LoginPair(benchmark::State& state) {
    Ours ours;
    Reference reference;
    const ours::LoginRequest ourRequest = OurRequest();
    const ours::LoginResponse ourResponse = OurResponse();
    const ref::LoginRequest refRequest = RefRequest();
    const ref::LoginResponse refResponse = RefResponse();
    Compare(
        state, [&] { ours.LoginPair(ourRequest, ourResponse); }, [&] { reference.LoginPair(refRequest, refResponse); });
}
BENCHMARK(BM_LoginPair);

void BM_TrackEventsCall(benchmark::State& state) {
    Ours ours;
    Reference reference;
    const std::string session = "caf9474d0488ffbc5cbadaa8b5656263";
    const std::vector<ours::AnalyticsEvent> ourEvents = OurEvents();
    const std::vector<ref::AnalyticsEvent> refEvents = RefEvents();
    Compare(
        state, [&] { ours.TrackEventsCall(session, ourEvents); },
        [&] { reference.TrackEventsCall(session, refEvents); });
}
BENCHMARK(BM_TrackEventsCall);

} // namespace

BENCHMARK_MAIN();
