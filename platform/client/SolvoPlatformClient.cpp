/*
 * Owns the process-wide client, which is built with default options on first use and swapped by
 * Configure.
 */
#include "platform/client/SolvoPlatformClient.h"

namespace Solvo::Platform {

namespace {
std::unique_ptr<PlatformClient>& ProcessClient() {
    static std::unique_ptr<PlatformClient> client = std::make_unique<PlatformClient>(PlatformClientOptions{});
    return client;
}
} // namespace

void SolvoPlatformClient::Configure(PlatformClientOptions options) {
    std::unique_ptr<PlatformClient>& client = ProcessClient();
    // The old client's loops are joined here, before its replacement is built.
    client->Close();
    client = std::make_unique<PlatformClient>(std::move(options));
}

PlatformClient& SolvoPlatformClient::Instance() { return *ProcessClient(); }

} // namespace Solvo::Platform
