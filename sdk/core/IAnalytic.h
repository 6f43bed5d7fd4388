#pragma once
// One analytics sink. The analytics controller fans every call out to each sink in order, on the frame loop.
#include <string>

#include "sdk/core/EventParameters.h"

namespace VeyraSDK::Scripts {

class IAnalytic {
public:
    virtual ~IAnalytic() = default;
    virtual bool IsInitialized() const = 0;
    virtual void Init() = 0;
    virtual void Dispose() = 0;
    virtual void SendSessionStartedEvent() = 0;
    virtual void SendSessionPausedEvent() = 0;
    virtual void SendSessionContinuedEvent() = 0;
    virtual void SendSessionEndedEvent() = 0;
    virtual void SendLevelStartedEvent(const EventParameters& parameters) = 0;
    virtual void SendLevelFailedEvent(const EventParameters& parameters) = 0;
    virtual void SendLevelCompletedEvent(const EventParameters& parameters) = 0;
    virtual void SendCustomEvent(const std::string& eventName, const EventParameters& parameters) = 0;
    virtual void SendWalletConnectedEvent(const std::string& walletAddress) = 0;
    virtual void SendWalletDisconnectedEvent(const std::string& walletAddress) = 0;
};

} // namespace VeyraSDK::Scripts
