#pragma once
// The seam between the client core and the backend: the request handlers call this, the real one wraps
// Service::Client over the HTTPS transport, tests put a fake in its place.
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/rpc/AnalyticsEvent.h"
#include "platform/rpc/LoginRequest.h"
#include "platform/rpc/LoginResponse.h"
#include "platform/rpc/RewardingWindow.h"
#include "platform/rpc/TokenBalance.h"

namespace Solvo::Platform {

class ISolvoService {
public:
    virtual ~ISolvoService() = default;
    virtual void OpenTransport(std::stop_token stop) = 0;
    virtual VQClient::LoginResponse Login(const VQClient::LoginRequest& req, std::stop_token stop) = 0;
    virtual bool TrackEvents(const std::string& sessionID, const std::vector<VQClient::AnalyticsEvent>& events,
                             std::stop_token stop) = 0;
    virtual VQClient::TokenBalance GetTokenBalance(const std::string& sessionID, const std::string& walletAddr,
                                                   const std::string& nftID, std::stop_token stop) = 0;
    virtual VQClient::RewardingWindow GetRewardingWindow(const std::string& sessionID, const std::string& nftID,
                                                         std::stop_token stop) = 0;
    // Disposes the client with its protocol and transport; may throw.
    virtual void Dispose() = 0;
};

// Makes the service when the client initializes; the argument is the debug mode given to Initialize.
using SolvoServiceFactory = std::function<std::unique_ptr<ISolvoService>(bool debugMode)>;

} // namespace Solvo::Platform
