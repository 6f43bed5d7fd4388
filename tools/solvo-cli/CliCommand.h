#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/rpc/Service.h"

namespace solvo_cli {

// What every command gets: the global options and a way to make a client over them.
class CliContext {
public:
    std::string host;
    std::string caFile;
    int timeoutMs = 30000;
    bool debug = false;
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;

    std::string Endpoint() const { return "https://" + host + "/rpc"; }
    // A fresh client over its own HTTPS transport; with debug on, its console lines go to err.
    std::unique_ptr<Solvo::Platform::VQClient::Service::Client> MakeClient() const;
};

// A command's own arguments: "--name value" options, "--flag" switches and repeated values.
class CliArgs {
public:
    explicit CliArgs(std::vector<std::string> args) : _args(std::move(args)) {}

    // The value after --name; empty when absent. Throws CliUsageError when the value is missing.
    std::string Option(const std::string& name) const;
    std::string Required(const std::string& name) const;
    // Every value after --name up to the next option, over all occurrences.
    std::vector<std::string> Values(const std::string& name) const;
    bool Has(const std::string& name) const;
    // Throws CliUsageError for an option not in the list.
    void AllowOnly(const std::vector<std::string>& names) const;

private:
    std::vector<std::string> _args;
};

class CliUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A command returns the process exit code; a failed call throws and main prints its text form.
using CliRun = int (*)(CliContext& context, const CliArgs& args);

struct CliCommand {
    const char* name;
    const char* usage;
    CliRun run;
};

// The command table. A command in its own source file registers itself with one line:
//   static const solvo_cli::CliRegistration SOAK{{"soak", "soak --session S [--calls N]", &RunSoak}};
class CliRegistration {
public:
    explicit CliRegistration(CliCommand command);
    static const std::vector<CliCommand>& Commands();
};

} // namespace solvo_cli
