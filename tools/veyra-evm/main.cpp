// veyra-evm: reads the SDK's NFT contract through the contract-call gateway, the way the SDK does.
//   veyra-evm [--settings FILE] [--gateway URL] [--contract 0x...] [--abi FILE] [--node URL ...] [--ca FILE]
//             [--timeout-ms N] [--verbose] COMMAND [options]
#include <charconv>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/services/DeploymentSettings.h"
#include "engine/services/Resources.h"
#include "tools/veyra-evm/EvmCli.h"

namespace {

// 4 << 20 is 4194304 bytes, or 4 MiB. The limit applies to the settings file and the ABI file
// alike.
constexpr size_t MAX_FILE_BYTES = 4u << 20;

void Usage(std::ostream& out) {
    out << "usage: veyra-evm [--settings FILE] [--gateway URL] [--contract 0x...] [--abi FILE] [--node URL ...]\n"
        << "                 [--ca FILE] [--timeout-ms N] [--verbose] COMMAND [options]\n"
        << "  --settings FILE  deployment settings (gatewayAddress, nodeList, nftContractAddress, nftContractAbi,\n"
        << "                   caFile), e.g. the dev stack's settings.json; the options below override them\n"
        << "commands:\n";
    // Reads the table the Registration objects filled before main, so a new command needs no
    // change here.
    for (const veyra_evm::EvmCommand& command : veyra_evm::Registration::Commands()) {
        out << "  " << command.usage << "\n";
    }
}

// A file that cannot be read becomes a UsageError, which ends the program with status 2 and the
// usage text, as a mistyped option does.
std::string ReadFile(const std::string& path) {
    std::string error;
    const std::optional<std::string> text = engine::ReadSmallFile(path, MAX_FILE_BYTES, &error);
    if (!text) throw veyra_evm::UsageError(error);
    return *text;
}

void LoadSettings(const std::string& path, veyra_evm::EvmContext& context) {
    nlohmann::json values;
    try {
        // The handler below catches only JSON errors, so the UsageError from ReadFile passes
        // through with its own message.
        values = nlohmann::json::parse(ReadFile(path));
    } catch (const nlohmann::json::exception& e) {
        throw veyra_evm::UsageError("\"" + path + "\" is not valid JSON: " + e.what());
    }
    std::string error;
    const std::optional<engine::DeploymentSettings> settings = engine::DeploymentSettings::FromJson(values, &error);
    // Valid JSON can still be refused as settings; the path is added so the user knows which file
    // the message is about.
    if (!settings) throw veyra_evm::UsageError(error + " (in \"" + path + "\")");
    // Replaces the whole settings object, and the next line the CA path, so anything set from
    // options before this call would be lost.
    context.settings = VeyraSDK::Scripts::NftContractSettings::FromDeployment(*settings);
    context.caFile = settings->CaFile();
}

} // namespace

int main(int argc, char** argv) {
    veyra_evm::EvmContext context;
    context.out = &std::cout;
    context.err = &std::cerr;
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        size_t i = 0;
        // The settings file first, so options override it whatever their order.
        for (size_t j = 0; j + 1 < args.size() && args[j].compare(0, 2, "--") == 0; ++j) {
            if (args[j] == "--settings") LoadSettings(args[j + 1], context);
        }
        std::vector<std::string> nodes;
        for (; i < args.size(); ++i) {
            const std::string& arg = args[i];
            // Checked before the "--" test, because -h would otherwise end the loop and be looked
            // up as a command.
            if (arg == "--help" || arg == "-h") {
                Usage(std::cout);
                return 0;
            }
            if (arg.compare(0, 2, "--") != 0) break;
            if (arg == "--verbose") {
                context.verbose = true;
                continue;
            }
            if (i + 1 >= args.size()) throw veyra_evm::UsageError(arg + " needs a value");
            // Both references point into args, which must not grow or shrink inside this loop. The
            // value is taken as it stands, even if it looks like an option.
            const std::string& value = args[++i];
            if (arg == "--settings") {
                continue;
            } else if (arg == "--gateway") {
                context.settings.gatewayAddress = value;
            } else if (arg == "--contract") {
                context.settings.contractAddress = value;
            } else if (arg == "--abi") {
                try {
                    // Parsing and dumping again checks the file here, before any request is made,
                    // and stores the ABI as compact JSON without the file's line breaks and
                    // indentation.
                    context.settings.abi = nlohmann::json::parse(ReadFile(value)).dump();
                } catch (const nlohmann::json::exception& e) {
                    throw veyra_evm::UsageError("the --abi file is not valid JSON: " + std::string(e.what()));
                }
            } else if (arg == "--node") {
                // Collected apart from the settings so that the first --node does not mix with the
                // configured list.
                nodes.push_back(value);
            } else if (arg == "--ca") {
                context.caFile = value;
            } else if (arg == "--timeout-ms") {
                const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), context.timeoutMs);
                // The whole text must be a number: "250" passes, "250ms" leaves characters over
                // and "-1" fails the sign test. Zero is valid and switches the time-out off.
                if (error != std::errc() || end != value.data() + value.size() || context.timeoutMs < 0) {
                    throw veyra_evm::UsageError("--timeout-ms takes a number of milliseconds");
                }
            } else {
                throw veyra_evm::UsageError("unknown option: " + arg);
            }
        }
        // Nodes from the command line replace the configured list instead of adding to it: three
        // configured nodes and one --node leave a single node. Without --node the configured list
        // stays.
        if (!nodes.empty()) context.settings.nodes = nodes;
        if (i >= args.size()) throw veyra_evm::UsageError("no command given");
        const std::string name = args[i];
        for (const veyra_evm::EvmCommand& command : veyra_evm::Registration::Commands()) {
            if (name == command.name) {
                // Passes on only what follows the command name. With --verbose owner --nft 7, i is
                // 1 and the command gets --nft and 7. Its return value becomes the exit status.
                return command.run(context, std::vector<std::string>(args.begin() + long(i) + 1, args.end()));
            }
        }
        throw veyra_evm::UsageError("unknown command: " + name);
    } catch (const veyra_evm::UsageError& e) {
        // UsageError derives from std::runtime_error, so this handler has to stand before the
        // general one. It also receives errors from the commands' own options and from missing
        // contract settings.
        std::cerr << "veyra-evm: " << e.what() << "\n";
        Usage(std::cerr);
        return 2;
    } catch (const std::exception& e) {
        // Failed reads and time-outs end here with status 1 and no usage text, so scripts can tell
        // them from a wrong call.
        std::cerr << e.what() << std::endl;
        return 1;
    }
}
