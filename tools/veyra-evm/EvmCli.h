#pragma once
// What every veyra-evm command gets: the contract settings, a reader over the gateway and a way to run one of
// its reads to the end. The reads are the SDK's own (node rotation included), driven by a small engine.
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "sdk/wallet/NftContractReader.h"

namespace veyra_evm {

using VeyraSDK::Scripts::NftContractReader;
using VeyraSDK::Scripts::NftContractSettings;

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A read whose answer still carries an error word after every node was tried.
class ReadFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "--name value" options after the command name; each name at most once.
class CommandArgs {
public:
    CommandArgs(const std::vector<std::string>& args, const std::vector<std::string>& allowed);
    std::string Required(const std::string& name) const;
    bool Has(const std::string& name) const { return _values.count(name) != 0; }

private:
    std::map<std::string, std::string> _values;
};

class EvmContext {
public:
    NftContractSettings settings;
    std::string caFile;
    int timeoutMs = 60000;
    bool verbose = false; // the reader's lines (nodes tried, switches) on the error stream
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;

    EvmContext();
    ~EvmContext();

    // The reader over the gateway, made at the first use. Throws UsageError when a setting is missing.
    NftContractReader& Reader();
    // Runs the routine until the task completes and returns the task's value (throwing the read's exception);
    // std::runtime_error on the time-out.
    template <class T> T Await(engine::Routine routine, const VeyraSDK::Scripts::Task<T>& task) {
        Drive(std::move(routine), [task] { return task->IsCompleted(); });
        return task->Result();
    }
    // Throws ReadFailed when the text carries one of the reader's error words.
    static void CheckText(const std::string& text);

private:
    void Drive(engine::Routine routine, const std::function<bool()>& done);
    struct Runtime;
    std::unique_ptr<Runtime> _runtime;
};

using CommandRun = int (*)(EvmContext& context, const std::vector<std::string>& args);

struct EvmCommand {
    const char* name;
    const char* usage;
    CommandRun run;
};

// A command registers itself with one line: const Registration COUNT{{"association-count", "...", &Run}};
class Registration {
public:
    explicit Registration(EvmCommand command);
    static const std::vector<EvmCommand>& Commands();
};

} // namespace veyra_evm
