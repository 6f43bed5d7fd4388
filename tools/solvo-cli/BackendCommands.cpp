// The four calls of the backend service, one command each.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <random>
#include <stop_token>

#include "tools/solvo-cli/CliCommand.h"

namespace solvo_cli {

using namespace Solvo::Platform::VQClient;

namespace {

// Turns command arguments into single requests to the service. Each handler first rejects unknown
// options, then makes a client for one call, passes a stop token that can never be triggered, and
// prints the answer's text form to context.out. Nothing is caught here, so a usage error or a
// failed call leaves the handler as an exception rather than an exit code. The registrations at
// the end enter the handlers in the command table during static initialisation.
const char CLI_VERSION[] = "solvo-cli 0.1.0";

int RunLogin(CliContext& context, const CliArgs& args) {
    args.AllowOnly({"api-key", "vq-user-id", "auth-token", "device-token"});
    LoginRequest request;
    request.SetApiKey(args.Required("api-key"));
    // Has is asked first because Option returns an empty string for an absent name too, which
    // would set the field to empty instead of leaving it alone.
    if (args.Has("vq-user-id")) {
        request.SetVqUserID(args.Option("vq-user-id"));
    }
    if (args.Has("auth-token")) {
        request.SetAuthToken(args.Option("auth-token"));
    }
    if (args.Has("device-token")) {
        request.SetDeviceToken(args.Option("device-token"));
    }
    SessionProperties properties;
    properties.SetSdkVersion(CLI_VERSION);
    properties.SetBundleID("solvo-cli");
    request.SetProperties(properties);
    const LoginResponse response = context.MakeClient()->loginAsync(request, std::stop_token());
    *context.out << response.ToString() << std::endl;
    return 0;
}

// Builds a random version 4 UUID, 8-4-4-4-12 hex digits: high supplies the first three groups, low
// the last two.
std::string NewReplayId() {
    std::random_device device;
    std::mt19937_64 random((static_cast<uint64_t>(device()) << 32) ^ device());
    // Bits 12 to 15 are forced to 4, the version digit, so the third group starts with 4.
    const uint64_t high = (random() & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
    // The top two bits become 10, the UUID variant, so the fourth group starts with 8, 9, a or b.
    const uint64_t low = (random() & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    // 32 digits, 4 hyphens and the terminating NUL.
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(high >> 32),
                  static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                  static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}

int RunTrackEvents(CliContext& context, const CliArgs& args) {
    args.AllowOnly({"session", "name", "data", "replay-id"});
    const std::string session = args.Required("session");
    AnalyticsEvent event;
    event.SetName(args.Required("name"));
    std::map<std::string, std::string> data;
    for (const std::string& pair : args.Values("data")) {
        // Splits at the first equals sign: a=b=c gives key a with value b=c, k= gives an empty
        // value, and =v is refused. A key given twice keeps its later value.
        const size_t equals = pair.find('=');
        if (equals == std::string::npos || equals == 0) {
            throw CliUsageError("--data takes key=value, got: " + pair);
        }
        data[pair.substr(0, equals)] = pair.substr(equals + 1);
    }
    if (!data.empty()) {
        event.SetData(std::move(data));
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    event.SetTimestamp(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    event.SetReplay_id(args.Has("replay-id") ? args.Option("replay-id") : NewReplayId());
    event.SetIsOffline(false);
    const bool accepted = context.MakeClient()->trackEventsAsync(session, {event}, std::stop_token());
    *context.out << event.ToString() << std::endl;
    *context.out << "Accepted: " << (accepted ? "True" : "False") << std::endl;
    return accepted ? 0 : 1;
}

int RunTokenBalance(CliContext& context, const CliArgs& args) {
    args.AllowOnly({"session", "wallet", "nft"});
    // The temporary client lives until the end of this statement, so it outlasts the call.
    const TokenBalance balance = context.MakeClient()->getTokenBalanceAsync(
        args.Required("session"), args.Required("wallet"), args.Required("nft"), std::stop_token());
    *context.out << balance.ToString() << std::endl;
    return 0;
}

int RunRewardingWindow(CliContext& context, const CliArgs& args) {
    args.AllowOnly({"session", "nft"});
    const RewardingWindow window = context.MakeClient()->getRewardingWindowAsync(
        args.Required("session"), args.Required("nft"), std::stop_token());
    *context.out << window.ToString() << std::endl;
    return 0;
}

const CliRegistration LOGIN{{"login", "login --api-key K [--vq-user-id U --auth-token T --device-token D]", &RunLogin}};
const CliRegistration TRACK_EVENTS{
    {"track-events", "track-events --session S --name N [--data k=v ...] [--replay-id R]", &RunTrackEvents}};
const CliRegistration TOKEN_BALANCE{
    {"token-balance", "token-balance --session S --wallet W --nft N", &RunTokenBalance}};
const CliRegistration REWARDING_WINDOW{
    {"rewarding-window", "rewarding-window --session S --nft N", &RunRewardingWindow}};

} // namespace

} // namespace solvo_cli
