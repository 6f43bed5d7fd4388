// solvo-cli: checks a backend that serves the Solvo service over HTTPS.
//   solvo-cli --host H [--ca FILE] [--timeout-ms N] [--debug] <command> [options]
#include <charconv>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/rpc/TException.h"
#include "tools/solvo-cli/CliCommand.h"

namespace {

// The command lines come from the registry, so a newly registered command shows up here without an
// edit. The caller picks the stream: standard output for --help, the error stream after a usage
// error.
void Usage(std::ostream& out) {
    out << "usage: solvo-cli --host HOST[:PORT] [--ca FILE] [--timeout-ms N] [--debug] COMMAND [options]\n"
        << "commands:\n";
    for (const solvo_cli::CliCommand& command : solvo_cli::CliRegistration::Commands()) {
        out << "  " << command.usage << "\n";
    }
}

} // namespace

int main(int argc, char** argv) {
    solvo_cli::CliContext context;
    context.out = &std::cout;
    context.err = &std::cerr;
    // Declared before the loop because its final value is needed afterwards: it is the position of
    // the command name, or argc when there is none.
    int i = 1;
    try {
        for (; i < argc; ++i) {
            const std::string arg = argv[i];
            // Tested before the "--" check, since -h would otherwise end the loop and be taken for
            // the command name.
            if (arg == "--help" || arg == "-h") {
                Usage(std::cout);
                return 0;
            }
            if (arg.compare(0, 2, "--") != 0) {
                break;
            }
            if (arg == "--debug") {
                context.debug = true;
                continue;
            }
            if (i + 1 >= argc) {
                throw solvo_cli::CliUsageError(arg + " needs a value");
            }
            const std::string value = argv[++i];
            if (arg == "--host") {
                context.host = value;
            } else if (arg == "--ca") {
                context.caFile = value;
            } else if (arg == "--timeout-ms") {
                // The number must use up the whole text: "500" gives 500, "500ms" stops at the m
                // and is refused, "-5" parses but fails the sign test. Zero is accepted.
                const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), context.timeoutMs);
                if (error != std::errc() || end != value.data() + value.size() || context.timeoutMs < 0) {
                    throw solvo_cli::CliUsageError("--timeout-ms takes a number of milliseconds");
                }
            } else {
                throw solvo_cli::CliUsageError("unknown option: " + arg);
            }
        }
        if (context.host.empty()) {
            throw solvo_cli::CliUsageError("--host is required");
        }
        // The endpoint is always https://HOST/rpc: a scheme or a path here would make a different URL.
        if (context.host.find_first_of("/?#@ ") != std::string::npos) {
            throw solvo_cli::CliUsageError("--host takes HOST[:PORT] without scheme or path, got: " + context.host);
        }
        // Opening the file once here turns a bad path into a usage error before any command runs.
        if (!context.caFile.empty() && !std::ifstream(context.caFile)) {
            throw solvo_cli::CliUsageError("cannot read the --ca file: " + context.caFile);
        }
        if (i >= argc) {
            throw solvo_cli::CliUsageError("no command given");
        }
        const std::string name = argv[i];
        // Everything after the name goes to the command unparsed, and the command's return value
        // becomes the exit status.
        for (const solvo_cli::CliCommand& command : solvo_cli::CliRegistration::Commands()) {
            if (name == command.name) {
                return command.run(context, solvo_cli::CliArgs(std::vector<std::string>(argv + i + 1, argv + argc)));
            }
        }
        throw solvo_cli::CliUsageError("unknown command: " + name);
    } catch (const solvo_cli::CliUsageError& e) {
        // A CliUsageError thrown by a command ends here too: status 2 with the usage text, while
        // the handlers below return 1 without it.
        std::cerr << "solvo-cli: " << e.what() << "\n";
        Usage(std::cerr);
        return 2;
    } catch (const Solvo::Platform::Thrift::TException& e) {
        std::cerr << e.ToString() << std::endl;
        return 1;
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
}
