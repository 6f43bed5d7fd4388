#pragma once
// An analytics sink that records the custom events the analytics hub fans out, for tests of any SDK part.
#include <string>
#include <utility>
#include <vector>

#include "sdk/core/EventParameters.h"
#include "sdk/core/IAnalytic.h"

namespace sdk_test_support {

// Records the custom events the analytics hub fans out.
class RecordingSink : public VeyraSDK::Scripts::IAnalytic {
public:
    explicit RecordingSink(std::vector<std::pair<std::string, VeyraSDK::Scripts::EventParameters>>* events)
        : _events(events) {}
    bool IsInitialized() const override { return true; }
    void Init() override {}
    void Dispose() override {}
    void SendSessionStartedEvent() override {}
    void SendSessionPausedEvent() override {}
    void SendSessionContinuedEvent() override {}
    void SendSessionEndedEvent() override {}
    void SendLevelStartedEvent(const VeyraSDK::Scripts::EventParameters&) override {}
    void SendLevelFailedEvent(const VeyraSDK::Scripts::EventParameters&) override {}
    void SendLevelCompletedEvent(const VeyraSDK::Scripts::EventParameters&) override {}
    void SendCustomEvent(const std::string& name, const VeyraSDK::Scripts::EventParameters& parameters) override {
        _events->emplace_back(name, parameters);
    }
    void SendWalletConnectedEvent(const std::string&) override {}
    void SendWalletDisconnectedEvent(const std::string&) override {}

private:
    std::vector<std::pair<std::string, VeyraSDK::Scripts::EventParameters>>* _events;
};

} // namespace sdk_test_support
