// The NFT list against the dev stack on loopback (VEYRA_SETTINGS names it): the player wallet's refresh
// through the SDK's calls controller (contract reads through the gateway, metadata documents, pictures
// decoded to textures, owners), with its parts, beside the same HTTP requests made one after another with bare
// libcurl in the same run. Counters in milliseconds per refresh; "ratio" is ours over the reference. Each read and
// download is looked at once a frame (the frame loop here runs as fast as it can), so what is left over the
// reference is the hop to a worker thread and back and the frames between one step and the next.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/services/DeploymentSettings.h"
#include "engine/services/WebClient.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraHub.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletEvents.h"
#include "sdk/wallet/EvmGateway.h"
#include "sdk/wallet/NftContractReader.h"
#include "sdk/wallet/VeyraCallsController.h"

using namespace VeyraSDK::Scripts;
using Clock = std::chrono::steady_clock;

namespace {

const char* PLAYER = "0x1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Times every gateway call, from the form sent to the answer seen, and keeps the forms for the reference.
class TimedGateway : public IEvmGateway {
public:
    struct Record {
        EvmCallForm form;
        Clock::time_point start;
        std::shared_ptr<EvmGatewayCall> call;
    };
    explicit TimedGateway(std::shared_ptr<IEvmGateway> inner) : _inner(std::move(inner)) {}
    std::shared_ptr<EvmGatewayCall> Call(const EvmCallForm& form) override {
        calls.push_back({form, Clock::now(), _inner->Call(form)});
        return calls.back().call;
    }
    std::vector<Record> calls;

private:
    std::shared_ptr<IEvmGateway> _inner;
};

size_t Discard(char*, size_t size, size_t count, void* out) {
    *static_cast<size_t*>(out) += size * count;
    return size * count;
}

// One bare request, a fresh handle each (as the web client does), TLS as the settings say.
double RawRequest(const std::string& url, const std::string* form, const std::string& caFile) {
    const auto start = Clock::now();
    CURL* curl = curl_easy_init();
    size_t bytes = 0;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bytes);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    if (form != nullptr) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form->c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(form->size()));
    }
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    benchmark::DoNotOptimize(bytes);
    return Ms(Clock::now() - start);
}

struct Timeline {
    std::mutex lock;
    std::vector<std::pair<Clock::time_point, std::string>> lines;
};

void BM_NftListOfThePlayer(benchmark::State& state) {
    const char* path = std::getenv("VEYRA_SETTINGS");
    std::string error;
    std::optional<engine::DeploymentSettings> settings;
    if (path != nullptr) settings = engine::DeploymentSettings::Load(path, "", &error);
    if (!settings || settings->GatewayAddress().empty()) {
        state.SkipWithError("VEYRA_SETTINGS does not name a running dev stack");
        return;
    }
    engine::Engine engine{engine::EngineConfig{1, false}};
    Timeline timeline;
    engine.GetLog().AddSink([&timeline](engine::LogLevel, std::string_view text) {
        std::lock_guard guard(timeline.lock);
        timeline.lines.emplace_back(Clock::now(), std::string(text));
    });
    SdkLogger logger(&engine.GetLog(), [] { return std::optional<bool>(true); });
    engine::Component* host = &engine.GetScene().CreateObject("Host").AddComponent<engine::Component>();
    engine.Start();
    engine::WebClient::Options webOptions;
    webOptions.caFile = settings->CaFile();
    engine::WebClient web(webOptions);
    const NftContractSettings contract = NftContractSettings::FromDeployment(*settings);
    VeyraHub hub;
    std::vector<std::function<void()>> posted;
    size_t listed = 0;
    const uint64_t token =
        VeyraSdk::Of(engine).Part<WalletEvents>().NftDatasRefreshed.Add([&](std::vector<NftDataPtr>) { ++listed; });

    double total = 0, gateway = 0, metadata = 0, pictures = 0, reference = 0;
    double refGateway = 0, refMetadata = 0, refPictures = 0;
    int64_t iterations = 0;
    for (auto _ : state) {
        auto timed = std::make_shared<TimedGateway>(std::make_shared<WebEvmGateway>(web, contract.gatewayAddress));
        NftContractReader reader(timed, contract, logger);
        VeyraCallsControllerOptions options;
        options.hub = &hub;
        options.contract = &reader;
        options.web = &web;
        options.engineLog = &engine.GetLog();
        options.ipfsGateway = settings->IpfsGateway();
        options.ipfsGatewaySet = true;
        options.host = [host] { return host; };
        options.post = [&posted](std::function<void()> work) { posted.push_back(std::move(work)); };
        options.logger = &logger;
        VeyraCallsController calls(VeyraSdk::Of(engine), std::move(options));
        {
            std::lock_guard guard(timeline.lock);
            timeline.lines.clear();
        }
        const size_t before = listed;
        const auto start = Clock::now();
        calls.RefreshNftDatas(PLAYER);
        for (auto& work : posted)
            work();
        posted.clear();
        // The frame loop at full speed, in real time.
        auto last = Clock::now();
        while (calls.TasksInProgress()) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            const auto now = Clock::now();
            engine.Frame(std::chrono::duration<double>(now - last).count());
            last = now;
        }
        const auto end = Clock::now();
        if (listed == before) {
            state.SkipWithError("the refresh gave no list");
            break;
        }
        total += Ms(end - start);

        // The parts: each document from its request line to its picture's; each picture until the next gateway
        // call (the next URI or the first owner); the rest is the contract reads through the gateway.
        std::vector<std::pair<Clock::time_point, std::string>> lines;
        {
            std::lock_guard guard(timeline.lock);
            lines = timeline.lines;
        }
        std::vector<Clock::time_point> callStarts;
        for (const TimedGateway::Record& c : timed->calls)
            callStarts.push_back(c.start);
        std::vector<std::string> documentUrls, pictureUrls;
        Clock::time_point metadataStart{};
        for (const auto& [at, text] : lines) {
            const std::string startLine = "Starting nftData request with tokenUri:";
            const std::string pictureLine = "Getting Textures From Remote, Texture URL:";
            if (size_t p = text.find(startLine); p != std::string::npos) {
                metadataStart = at;
                documentUrls.push_back(text.substr(p + startLine.size()));
            } else if (size_t q = text.find(pictureLine); q != std::string::npos) {
                metadata += Ms(at - metadataStart);
                pictureUrls.push_back(text.substr(q + pictureLine.size()));
                Clock::time_point pictureEnd = end;
                for (const Clock::time_point& s : callStarts) {
                    if (s > at) {
                        pictureEnd = s;
                        break;
                    }
                }
                pictures += Ms(pictureEnd - at);
            }
        }
        // The reference: the same requests, one after another, with bare libcurl.
        for (const TimedGateway::Record& c : timed->calls) {
            const std::string form = engine::WebClient::FormEncode({{"chain", c.form.chain},
                                                                    {"network", c.form.network},
                                                                    {"contract", c.form.contract},
                                                                    {"abi", c.form.abi},
                                                                    {"method", c.form.method},
                                                                    {"args", c.form.args},
                                                                    {"rpc", c.form.rpc}});
            refGateway += RawRequest(contract.gatewayAddress + "/call", &form, settings->CaFile());
        }
        for (const std::string& url : documentUrls)
            refMetadata += RawRequest(url, nullptr, settings->CaFile());
        for (const std::string& url : pictureUrls)
            refPictures += RawRequest(url, nullptr, settings->CaFile());
        ++iterations;
    }
    VeyraSdk::Of(engine).Part<WalletEvents>().NftDatasRefreshed.Remove(token);
    if (iterations == 0) return;
    const double n = double(iterations);
    gateway = total - metadata - pictures;
    reference = refGateway + refMetadata + refPictures;
    state.counters["total_ms"] = total / n;
    state.counters["gateway_ms"] = gateway / n;
    state.counters["metadata_ms"] = metadata / n;
    state.counters["pictures_ms"] = pictures / n;
    state.counters["ref_total_ms"] = reference / n;
    state.counters["ref_gateway_ms"] = refGateway / n;
    state.counters["ref_metadata_ms"] = refMetadata / n;
    state.counters["ref_pictures_ms"] = refPictures / n;
    state.counters["ratio"] = reference > 0 ? total / reference : 0;
}
BENCHMARK(BM_NftListOfThePlayer)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
