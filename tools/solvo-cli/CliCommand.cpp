/*
 * Holds the command table, the lookups over a command's raw arguments and the building of clients.
 * Arguments are not parsed in advance: each lookup scans the same list again for "--" plus the
 * name, so misspelt options are noticed only if the command calls AllowOnly. MakeClient wraps a
 * transport in a protocol and the protocol in a client.
 */
#include "tools/solvo-cli/CliCommand.h"

#include <iostream>

#include "platform/rpc/SolvoHttpTransport.h"
#include "platform/rpc/TBinaryProtocol.h"

namespace solvo_cli {

using Solvo::Platform::Thrift::Protocol::TBinaryProtocol;
using Solvo::Platform::Utilities::SolvoHttpTransport;
using Solvo::Platform::Utilities::SolvoHttpTransportOptions;
using Solvo::Platform::VQClient::Service;

namespace {

// A function-local static is built on first use, so registrations in other source files can add to
// it whatever order their statics are initialised in.
std::vector<CliCommand>& Table() {
    static std::vector<CliCommand> table;
    return table;
}

// A bare "--" or a negative number such as -5 counts as a value, not an option.
bool IsOption(const std::string& arg) { return arg.size() > 2 && arg.compare(0, 2, "--") == 0; }

} // namespace

std::unique_ptr<Service::Client> CliContext::MakeClient() const {
    SolvoHttpTransportOptions options;
    options.caFile = caFile;
    options.timeoutMs = timeoutMs;
    // The transport's console lines repeat what the failure's text says; --debug shows them, with the
    // report of an unsuccessful answer.
    std::ostream* sink = err != nullptr ? err : &std::cerr;
    const bool show = debug;
    // Captures copies of the pointer and the flag, so the callback does not depend on this
    // context, only on the stream staying alive.
    options.console = [sink, show](const std::string& line) {
        if (show) {
            *sink << line << std::endl;
        }
    };
    auto transport = std::make_unique<SolvoHttpTransport>(Endpoint(), std::vector<SolvoHttpTransport::Header>{},
                                                          std::string(), debug, std::move(options));
    return std::make_unique<Service::Client>(std::make_shared<TBinaryProtocol>(std::move(transport)));
}

std::string CliArgs::Option(const std::string& name) const {
    for (size_t i = 0; i < _args.size(); ++i) {
        if (_args[i] != "--" + name) {
            continue;
        }
        // A value that itself starts with "--" cannot be passed; it reads as the next option. With
        // a repeated option the first occurrence wins.
        if (i + 1 >= _args.size() || IsOption(_args[i + 1])) {
            throw CliUsageError("--" + name + " needs a value");
        }
        return _args[i + 1];
    }
    return std::string();
}

std::string CliArgs::Required(const std::string& name) const {
    if (!Has(name)) {
        throw CliUsageError("--" + name + " is required");
    }
    return Option(name);
}

std::vector<std::string> CliArgs::Values(const std::string& name) const {
    std::vector<std::string> values;
    for (size_t i = 0; i < _args.size(); ++i) {
        if (_args[i] != "--" + name) {
            continue;
        }
        size_t j = i + 1;
        // For --data a=1 b=2 --name N --data c=3 this collects a=1, b=2 and c=3.
        for (; j < _args.size() && !IsOption(_args[j]); ++j) {
            values.push_back(_args[j]);
        }
        if (j == i + 1) {
            throw CliUsageError("--" + name + " needs a value");
        }
    }
    return values;
}

bool CliArgs::Has(const std::string& name) const {
    for (const std::string& arg : _args) {
        if (arg == "--" + name) {
            return true;
        }
    }
    return false;
}

void CliArgs::AllowOnly(const std::vector<std::string>& names) const {
    bool expectValue = false;
    for (const std::string& arg : _args) {
        // Bare words are accepted once an option has been seen, which lets one option take several
        // values; how many it takes is not checked here.
        if (!IsOption(arg)) {
            if (!expectValue) {
                throw CliUsageError("unexpected argument: " + arg);
            }
            continue;
        }
        bool known = false;
        for (const std::string& name : names) {
            known = known || arg == "--" + name;
        }
        if (!known) {
            throw CliUsageError("unknown option: " + arg);
        }
        expectValue = true;
    }
}

CliRegistration::CliRegistration(CliCommand command) { Table().push_back(command); }

const std::vector<CliCommand>& CliRegistration::Commands() { return Table(); }

} // namespace solvo_cli
