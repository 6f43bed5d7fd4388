/*
 * Keeps the command table, parses command options and runs one asynchronous contract read to its
 * end. Registration objects fill the table during static initialization, and the program later
 * looks the command up there. A command asks for the reader, which builds the engine, web client
 * and gateway once, then awaits a routine while engine frames are pumped on the calling thread
 * until its task completes. The reader has to be requested before anything is driven, because
 * driving uses the runtime that request creates.
 */
#include "tools/veyra-evm/EvmCli.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/services/WebClient.h"
#include "sdk/core/VQLogger.h"
#include "sdk/wallet/EvmGateway.h"

namespace veyra_evm {

using namespace VeyraSDK::Scripts;

namespace {

std::vector<EvmCommand>& Table() {
    // Built at the first call, so Registration objects in other source files can add to it during
    // static initialization, whatever order those files are initialized in.
    static std::vector<EvmCommand> table;
    return table;
}

} // namespace

// The copied record still holds plain pointers for name and usage, so they must outlive the table;
// string literals do.
Registration::Registration(EvmCommand command) { Table().push_back(command); }

const std::vector<EvmCommand>& Registration::Commands() { return Table(); }

CommandArgs::CommandArgs(const std::vector<std::string>& args, const std::vector<std::string>& allowed) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) throw UsageError("unexpected argument: " + arg);
        const std::string name = arg.substr(2);
        bool known = false;
        for (const std::string& a : allowed)
            known = known || a == name;
        if (!known) throw UsageError("unknown option for this command: " + arg);
        if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
        // The next argument is taken as the value even if it starts with "--". emplace does not
        // overwrite, so a repeated name is reported instead of the last one winning.
        if (!_values.emplace(name, args[++i]).second) throw UsageError(arg + " is given twice");
    }
}

std::string CommandArgs::Required(const std::string& name) const {
    const auto found = _values.find(name);
    if (found == _values.end()) throw UsageError("--" + name + " is required");
    return found->second;
}

// One engine with one host object for the reads' routines, the web client and the reader.
struct EvmContext::Runtime {
    // Members are destroyed in reverse order, so the reader goes before the logger and web client
    // it was built on, and the engine goes last. Keep that order when adding fields.
    engine::Engine engine{engine::EngineConfig{1, false}};
    std::unique_ptr<engine::WebClient> web;
    std::unique_ptr<SdkLogger> logger;
    std::unique_ptr<NftContractReader> reader;
    engine::Component* host = nullptr;
};

// Both are defined here because the header only declares Runtime, and unique_ptr needs the
// complete type to delete it.
EvmContext::EvmContext() = default;
EvmContext::~EvmContext() = default;

NftContractReader& EvmContext::Reader() {
    if (_runtime) return *_runtime->reader;
    // The checks run before the runtime is created, so a missing setting leaves nothing half
    // built.
    if (settings.gatewayAddress.empty())
        throw UsageError("no gateway address (--gateway or the settings' gatewayAddress)");
    if (settings.nodes.empty()) throw UsageError("no node (--node or the settings' nodeList)");
    if (settings.contractAddress.empty()) throw UsageError("no contract address (--contract or nftContractAddress)");
    if (settings.abi.empty()) throw UsageError("no contract ABI (--abi FILE or nftContractAbi)");
    _runtime = std::make_unique<Runtime>();
    Runtime& r = *_runtime;
    std::ostream* errors = err != nullptr ? err : &std::cerr;
    // Copied into the sink below, so changing verbose after the first call has no effect. Errors
    // are printed either way.
    const bool show = verbose;
    r.engine.GetLog().AddSink([errors, show](engine::LogLevel level, std::string_view text) {
        if (show || level == engine::LogLevel::Error) *errors << text << std::endl;
    });
    engine::WebClient::Options options;
    options.workers = 1;
    options.caFile = caFile;
    r.web = std::make_unique<engine::WebClient>(options);
    r.logger = std::make_unique<SdkLogger>(&r.engine.GetLog(), [] { return std::optional<bool>(true); });
    r.reader = std::make_unique<NftContractReader>(std::make_shared<WebEvmGateway>(*r.web, settings.gatewayAddress),
                                                   settings, *r.logger);
    r.host = &r.engine.GetScene().CreateObject("veyra-evm").AddComponent<engine::Component>();
    r.engine.Start();
    return *r.reader;
}

void EvmContext::Drive(engine::Routine routine, const std::function<bool()>& done) {
    Runtime& r = *_runtime;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto last = Clock::now();
    r.host->StartRoutine(std::move(routine));
    while (!done()) {
        // A timeoutMs of 0 waits without limit. Completion is tested first, so an answer that
        // arrived in the last frame still counts after the deadline.
        if (timeoutMs > 0 && Clock::now() > deadline) {
            throw std::runtime_error("no answer within " + std::to_string(timeoutMs) + " ms");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto now = Clock::now();
        // Each frame gets the real time since the previous one, in seconds; the short sleep above
        // keeps the loop from spinning.
        r.engine.Frame(std::chrono::duration<double>(now - last).count());
        last = now;
    }
}

void EvmContext::CheckText(const std::string& text) {
    // A plain substring search: an error word anywhere in the answer makes it a failed read.
    for (const char* word : NftContractReader::ERROR_LOGS) {
        if (text.find(word) != std::string::npos) {
            throw ReadFailed("the read failed on every attempt (" + std::to_string(NftContractReader::MAX_TRY_COUNT) +
                             " at most, moving along the node list); last answer: " + text);
        }
    }
}

} // namespace veyra_evm
