/*
 * Puts the service interface on top of a Thrift client. The constructor builds the whole stack
 * once, with the client over a binary protocol over the HTTPS transport, and the service methods
 * then pass their arguments straight through. Each of them first goes through Require, so a call
 * made after Dispose ends in a NotOpen transport exception and not in a null dereference. Nothing
 * here takes a lock, so Dispose must not overlap a call still running on another thread.
 */
#include "platform/client/SolvoServiceClient.h"

#include "platform/rpc/Service.h"
#include "platform/rpc/SolvoHttpTransport.h"
#include "platform/rpc/TBinaryProtocol.h"
#include "platform/rpc/TTransportException.h"

namespace Solvo::Platform {

struct SolvoServiceClient::Parts {
    std::unique_ptr<VQClient::Service::Client> client;
};

SolvoServiceClient::SolvoServiceClient(const SolvoServiceSettings& settings, bool debugMode)
    : _parts(std::make_unique<Parts>()) {
    Utilities::SolvoHttpTransportOptions options;
    options.caFile = settings.caFile;
    options.timeoutMs = settings.timeoutMs;
    options.console = settings.console;
    auto transport = std::make_unique<Utilities::SolvoHttpTransport>(
        EndPoint(settings.host), std::vector<Utilities::SolvoHttpTransport::Header>{}, std::string(), debugMode,
        std::move(options));
    // The flags are strict read, then strict write. The protocol takes over the transport here, so
    // the transport can't be reached from this class afterwards.
    auto protocol = std::make_shared<Thrift::Protocol::TBinaryProtocol>(std::move(transport), false, true);
    _parts->client = std::make_unique<VQClient::Service::Client>(protocol);
}

// Defaulted here because unique_ptr can delete Parts only where the type is complete, and the
// header merely declares it.
SolvoServiceClient::~SolvoServiceClient() = default;

SolvoServiceFactory SolvoServiceClient::Factory(SolvoServiceSettings settings) {
    // The settings are captured by value, so the factory may outlive the caller's copy and build
    // several clients from it.
    return [settings](bool debugMode) -> std::unique_ptr<ISolvoService> {
        return std::make_unique<SolvoServiceClient>(settings, debugMode);
    };
}

static VQClient::Service::Client& Require(const std::unique_ptr<VQClient::Service::Client>& client) {
    if (!client) {
        throw Thrift::Transport::TTransportException(Thrift::Transport::TTransportException::ExceptionType::NotOpen,
                                                     "The client has been disposed");
    }
    return *client;
}

void SolvoServiceClient::OpenTransport(std::stop_token stop) { Require(_parts->client).OpenTransportAsync(stop); }

VQClient::LoginResponse SolvoServiceClient::Login(const VQClient::LoginRequest& req, std::stop_token stop) {
    return Require(_parts->client).loginAsync(req, stop);
}

bool SolvoServiceClient::TrackEvents(const std::string& sessionID, const std::vector<VQClient::AnalyticsEvent>& events,
                                     std::stop_token stop) {
    return Require(_parts->client).trackEventsAsync(sessionID, events, stop);
}

VQClient::TokenBalance SolvoServiceClient::GetTokenBalance(const std::string& sessionID, const std::string& walletAddr,
                                                           const std::string& nftID, std::stop_token stop) {
    return Require(_parts->client).getTokenBalanceAsync(sessionID, walletAddr, nftID, stop);
}

VQClient::RewardingWindow SolvoServiceClient::GetRewardingWindow(const std::string& sessionID, const std::string& nftID,
                                                                 std::stop_token stop) {
    return Require(_parts->client).getRewardingWindowAsync(sessionID, nftID, stop);
}

// Only the inner client goes; _parts itself stays, since Require still looks into it. A second
// Dispose finds a null pointer and does nothing.
void SolvoServiceClient::Dispose() {
    // The client owns its protocol, which owns the transport.
    _parts->client.reset();
}

} // namespace Solvo::Platform
