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

// A default-constructed stop token has no stop state, so a stop can never be requested through it;
// every protocol call here takes it and no round is cut short.
const std::stop_token NONE;
// The last two digits of each replay id are 10 + n, so the ids keep the same length as long as
// this stays at 90 or below.
const int EVENTS = 10;
// Must equal the number of names in EventData's key array: a larger value would leave null
// pointers at its end, and building a map key from one is undefined.
const int ENTRIES = 8;

// ---- the same values on both sides ----

// A record on both sides, set field by field through each side's own setter with the same value.
template <typename Ours, typename Ref> struct Both {
    Ours ours;
    Ref ref;

    // Takes two values because enums and nested records have a different type on each side. The
    // setters arrive as member pointers and anything they return is dropped.
    template <typename OurSetter, typename RefSetter, typename OurValue, typename RefValue>
    Both& Set(OurSetter ourSetter, RefSetter refSetter, const OurValue& ourValue, const RefValue& refValue) {
        (ours.*ourSetter)(ourValue);
        (ref.*refSetter)(refValue);
        // Returning the pair itself lets a whole record be filled in one chain.
        return *this;
    }
    // For values both sides accept as they are, such as numbers and string literals; the argument
    // count picks this overload, which passes the one value on twice.
    template <typename OurSetter, typename RefSetter, typename Value>
    Both& Set(OurSetter ourSetter, RefSetter refSetter, const Value& value) {
        return Set(ourSetter, refSetter, value, value);
    }
};

// Builds the nested properties as a pair of their own first, then gives each half to the request
// of its own side. The reference is filled through Thrift's generated __set_ methods because they
// also raise a field's __isset flag where it has one, and an optional field without that flag is
// left out when written.
Both<ours::LoginRequest, ref::LoginRequest> LoginRequests() {
    using O = ours::SessionProperties;
    using R = ref::SessionProperties;
    Both<O, R> p;
    p.Set(&O::SetOs, &R::__set_os, ours::OS::Android, ref::OS::Android)
        .Set(&O::SetIdfa, &R::__set_idfa, "6f1c9a2e-3b7d-4e8f-9a0b-1c2d3e4f5a6b")
        .Set(&O::SetSdkVersion, &R::__set_sdkVersion, "1.4.2")
        .Set(&O::SetAppVersion, &R::__set_appVersion, "2.0.7")
        .Set(&O::SetBundleID, &R::__set_bundleID, "com.veyra.arena")
        .Set(&O::SetBuild, &R::__set_build, 207)
        .Set(&O::SetInstallTime, &R::__set_installTime, int64_t{1700000000000})
        .Set(&O::SetDeviceModel, &R::__set_deviceModel, "Pixel 7")
        .Set(&O::SetOsVersion, &R::__set_osVersion, "Android 14");
    using OL = ours::LoginRequest;
    using RL = ref::LoginRequest;
    Both<OL, RL> r;
    r.Set(&OL::SetApiKey, &RL::__set_apiKey, "veyra-dev-key")
        .Set(&OL::SetVqUserID, &RL::__set_vqUserID, "vq-0b9f2c4e-8d1a-4f3b-9e6c-5a7d8b0c1e2f")
        .Set(&OL::SetAuthToken, &RL::__set_authToken, "N-308BujeVJg0O36m60V8wYtWtvJ9oY6zSJqtw49cmX")
        .Set(&OL::SetDeviceToken, &RL::__set_deviceToken, "jFJasVaQoDrWQgXmRsRYQMG5zMFKKpZa7s8SFwgclBs")
        .Set(&OL::SetProperties, &RL::__set_properties, p.ours, p.ref);
    return r;
}

// The two false flags are set explicitly as well, so that the reference counts them as set instead
// of merely holding a default.
Both<ours::LoginResponse, ref::LoginResponse> LoginResponses() {
    using O = ours::LoginResponse;
    using R = ref::LoginResponse;
    Both<O, R> r;
    r.Set(&O::SetSessionID, &R::__set_sessionID, "caf9474d0488ffbc5cbadaa8b5656263")
        .Set(&O::SetNewUser, &R::__set_newUser, false)
        .Set(&O::SetVqUserID, &R::__set_vqUserID, "vq-0b9f2c4e-8d1a-4f3b-9e6c-5a7d8b0c1e2f")
        .Set(&O::SetAuthToken, &R::__set_authToken, "Q-6jL1zTnEvL8rHqDnVxGtVh1614815955gihhotZBM")
        .Set(&O::SetDeviceToken, &R::__set_deviceToken, "zZyYxXwWvVuUtTsSrRqQpPoOnNmMlLkKjJiIhHgGfFe")
        .Set(&O::SetServerTime, &R::__set_serverTime, int64_t{1797991320764})
        .Set(&O::SetBatchSize, &R::__set_batchSize, 10)
        .Set(&O::SetDebugPanel, &R::__set_debugPanel, false);
    return r;
}

// Keys 0, 1 and 4 get the long address text and the others the decimal n * 31 + i. For n = 2 that
// makes selected_nft_id "64", nft_rewardable "65", play_time "67", level "68" and build "69". The
// map sorts by key, so the order of the array does not reach the wire.
std::map<std::string, std::string> EventData(int n) {
    std::map<std::string, std::string> data;
    const char* keys[ENTRIES] = {"owner_address",    "scholar_address", "selected_nft_id", "nft_rewardable",
                                 "contract_address", "play_time",       "level",           "build"};
    for (int i = 0; i < ENTRIES; ++i) {
        data[keys[i]] = i < 2 || i == 4 ? "0x1111111111111111111111111111111111111111" : std::to_string(n * 31 + i);
    }
    return data;
}

// The two lists run in parallel: index n holds the same event on both sides.
struct Events {
    std::vector<ours::AnalyticsEvent> ours;
    std::vector<ref::AnalyticsEvent> ref;
};

Events TrackedEvents() {
    using O = ours::AnalyticsEvent;
    using R = ref::AnalyticsEvent;
    Events events;
    for (int n = 0; n < EVENTS; ++n) {
        Both<O, R> e;
        // Only the timestamp, the data and the end of the replay id vary with n: event 3 is
        // stamped 3 ms after event 0 and its id ends in 13.
        e.Set(&O::SetName, &R::__set_name, "Level_Completed")
            .Set(&O::SetTimestamp, &R::__set_timestamp, int64_t{1797991320764 + n})
            .Set(&O::SetData, &R::__set_data, EventData(n))
            .Set(&O::SetReplay_id, &R::__set_replay_id, "248d4c25-0a4e-4c37-b071-5db21172c3" + std::to_string(10 + n))
            .Set(&O::SetGameSessionID, &R::__set_gameSessionID, int64_t{1797991000000})
            .Set(&O::SetIsOffline, &R::__set_isOffline, false);
        events.ours.push_back(e.ours);
        events.ref.push_back(e.ref);
    }
    return events;
}

// ---- one unit of work per side ----

class Ours {
public:
    Ours() {
        auto owned = std::make_unique<TMemoryTransport>();
        // The plain pointer has to be taken before the move below, which leaves the unique_ptr
        // empty.
        memory = owned.get();
        memory->SetRecordFlushes(false);
        protocol = std::make_unique<TBinaryProtocol>(std::move(owned));
    }

    // Writes both structs back to back with no message envelope, so nothing on the wire marks
    // which is which; they must be read in the order they were written.
    void LoginPair(const ours::LoginRequest& request, const ours::LoginResponse& response) {
        request.WriteAsync(*protocol, NONE);
        response.WriteAsync(*protocol, NONE);
        // The turn from writing to reading: all writes come before it, all reads after it.
        memory->Loopback();
        ours::LoginRequest readRequest;
        readRequest.ReadAsync(*protocol, NONE);
        ours::LoginResponse readResponse;
        readResponse.ReadAsync(*protocol, NONE);
        // Keeps the compiler from dropping a decode whose result is not otherwise used.
        benchmark::DoNotOptimize(readRequest);
        benchmark::DoNotOptimize(readResponse);
    }

    // The call as the client writes it, then read back as a server would.
    void TrackEventsCall(const std::string& session, const std::vector<ours::AnalyticsEvent>& events) {
        // Static, so it is built on the first call only and later rounds do not pay for it.
        static const TStruct ARGS{"trackEvents_args"};
        TBinaryProtocol& p = *protocol;
        p.WriteMessageBeginAsync(TMessage{"trackEvents", TMessageType::Call, 1}, NONE);
        p.WriteStructBeginAsync(ARGS, NONE);
        p.WriteFieldBeginAsync(TField{"sessionID", TType::String, 1}, NONE);
        p.WriteStringAsync(session, NONE);
        p.WriteFieldEndAsync(NONE);
        p.WriteFieldBeginAsync(TField{"events", TType::List, 2}, NONE);
        // The count goes out ahead of the elements, and the reading half relies on it to know how
        // many events follow.
        p.WriteListBeginAsync(TList{TType::Struct, static_cast<int32_t>(events.size())}, NONE);
        for (const ours::AnalyticsEvent& event : events) {
            event.WriteAsync(p, NONE);
        }
        p.WriteListEndAsync(NONE);
        p.WriteFieldEndAsync(NONE);
        // The stop marker is what ends the field loop in the reading half; without it that loop
        // would take the following bytes for another field.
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
            // The writing half sends only ids 1 and 2, so the other branch is the event list. A
            // further argument would need a branch of its own here.
            if (field.ID == 1) {
                readSession = p.ReadStringAsync(NONE);
            } else {
                const TList list = p.ReadListBeginAsync(NONE);
                // Creates all the events first, so that each is decoded in place and none is
                // copied into the list.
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
    // Not owned: it points into the transport that the protocol below owns, and is valid only as
    // long as that protocol lives.
    TMemoryTransport* memory;
    std::unique_ptr<TBinaryProtocol> protocol;
};

class Reference {
public:
    Reference()
        : buffer(std::make_shared<apache::thrift::transport::TMemoryBuffer>()),
          protocol(std::make_shared<apache::thrift::protocol::TBinaryProtocol>(buffer)) {}

    void LoginPair(const ref::LoginRequest& request, const ref::LoginResponse& response) {
        // Rewinds the buffer but keeps its allocation, so each round starts empty and does not pay
        // for growing it again. What is written after this can be read straight back, with no
        // separate turn.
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
        // The generated pargs struct holds pointers to the arguments, so the session and events
        // are written from the caller's objects without a copy, as on our side. The args struct
        // used for reading below owns its values.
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
    // Must stay declared before the protocol: members are initialised in declaration order, and
    // the protocol is constructed from this buffer.
    std::shared_ptr<apache::thrift::transport::TMemoryBuffer> buffer;
    std::shared_ptr<apache::thrift::protocol::TBinaryProtocol> protocol;
};

// Runs both sides in alternating batches within each iteration and reports their times and the ratio.
template <typename RunOurs, typename RunReference>
void Compare(benchmark::State& state, RunOurs runOurs, RunReference runReference) {
    // The clock is read three times per iteration, so its cost is spread over 64 calls a side.
    // Alternating such short batches lets slow drift in machine speed fall on both sides alike.
    // The benchmark's own time per iteration therefore covers 128 calls; the counters hold the
    // time of one.
    const int batch = 64;
    using Clock = std::chrono::steady_clock;
    // The braces matter: without them the duration would start with an indeterminate value.
    Clock::duration oursTime{};
    Clock::duration referenceTime{};
    int64_t rounds = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        for (int i = 0; i < batch; ++i) {
            runOurs();
        }
        // One reading serves as both the end of our batch and the start of the reference's, so no
        // time falls between them.
        const auto b = Clock::now();
        for (int i = 0; i < batch; ++i) {
            runReference();
        }
        const auto c = Clock::now();
        oursTime += b - a;
        referenceTime += c - b;
        // Counts calls per side, not both together: after 3 iterations it is 192, and each side's
        // sum is divided by 192.
        rounds += batch;
    }
    const double oursNs = std::chrono::duration<double, std::nano>(oursTime).count() / static_cast<double>(rounds);
    const double referenceNs =
        std::chrono::duration<double, std::nano>(referenceTime).count() / static_cast<double>(rounds);
    state.counters["ours_ns"] = oursNs;
    state.counters["thrift_ns"] = referenceNs;
    // For example, 800 ns against 1000 ns gives 0.8. It comes from sums over all batches, so a
    // single slow batch weighs only by its share of the total time.
    state.counters["ratio"] = oursNs / referenceNs;
}

// Both sides and their values are built once, before the timed loop, so the rounds measure
// encoding and decoding on buffers already in use.
void BM_LoginPair(benchmark::State& state) {
    Ours ours;
    Reference reference;
    const auto requests = LoginRequests();
    const auto responses = LoginResponses();
    Compare(
        state, [&] { ours.LoginPair(requests.ours, responses.ours); },
        [&] { reference.LoginPair(requests.ref, responses.ref); });
}
BENCHMARK(BM_LoginPair);

void BM_TrackEventsCall(benchmark::State& state) {
    Ours ours;
    Reference reference;
    const std::string session = "caf9474d0488ffbc5cbadaa8b5656263";
    // Built ahead of the timing and passed by reference, so filling the maps and strings of the
    // source events is not measured.
    const Events events = TrackedEvents();
    Compare(
        state, [&] { ours.TrackEventsCall(session, events.ours); },
        [&] { reference.TrackEventsCall(session, events.ref); });
}
BENCHMARK(BM_TrackEventsCall);

} // namespace

// Expands to main, so it has to stand outside the unnamed namespace; the benchmarks above register
// themselves before main starts.
BENCHMARK_MAIN();
