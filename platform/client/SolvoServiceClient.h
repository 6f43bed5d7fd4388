#pragma once
// The real backend: Service::Client over a binary protocol (strict write, no strict read) over the HTTPS
// transport to "https://" + host + "/rpc".
#include <memory>
#include <string>

#include "platform/client/ISolvoService.h"

namespace Solvo::Platform::VQClient {
class Service;
}

namespace Solvo::Platform {

struct SolvoServiceSettings {
    std::string host;                                // "127.0.0.1:PORT" or the production host
    std::string caFile;                              // extra CA (the dev stack's); the system store is used too
    int timeoutMs = 30000;                           // the transport's overall time-out per exchange
    std::function<void(const std::string&)> console; // the transport's console lines
};

class SolvoServiceClient final : public ISolvoService {
public:
    SolvoServiceClient(const SolvoServiceSettings& settings, bool debugMode);
    ~SolvoServiceClient() override;

    static std::string EndPoint(const std::string& host) { return "https://" + host + "/rpc"; }
    // A factory for PlatformClientOptions.
    static SolvoServiceFactory Factory(SolvoServiceSettings settings);

    void OpenTransport(std::stop_token stop) override;
    VQClient::LoginResponse Login(const VQClient::LoginRequest& req, std::stop_token stop) override;
    bool TrackEvents(const std::string& sessionID, const std::vector<VQClient::AnalyticsEvent>& events,
                     std::stop_token stop) override;
    VQClient::TokenBalance GetTokenBalance(const std::string& sessionID, const std::string& walletAddr,
                                           const std::string& nftID, std::stop_token stop) override;
    VQClient::RewardingWindow GetRewardingWindow(const std::string& sessionID, const std::string& nftID,
                                                 std::stop_token stop) override;
    void Dispose() override;

private:
    struct Parts;
    std::unique_ptr<Parts> _parts;
};

} // namespace Solvo::Platform
