#pragma once
// The analytics controller as the orchestrator sees it: the SDK's VeyraAnalytics, reached anew on every call
// (Configure may replace it), or the one a test gives. The statics are the facade over the current engine's
// SDK. Frame loop.
#include "sdk/analytics/VeyraAnalytics.h"
#include "sdk/core/ControllerInterfaces.h"

namespace VeyraSDK::Scripts {
class SdkRegistry;
class VeyraSdk;
} // namespace VeyraSDK::Scripts

namespace VeyraSDK::Scripts::Analytics {

class VeyraAnalyticsController : public IAnalyticsController {
public:
    explicit VeyraAnalyticsController(VeyraSdk& sdk) : _sdk(&sdk) {}
    explicit VeyraAnalyticsController(VeyraAnalytics& analytics) : _analytics(&analytics) {}

    // Joins the SDK: the first controller of the initialisation order.
    static void JoinSdk(SdkRegistry& registry);

    bool IsInitialized() const override { return Analytics().IsInitialized(); }
    void Init() override { Analytics().Init(); }
    void Dispose() override { Analytics().Dispose(); }
    void OnAppPause(bool pauseStatus) override { Analytics().OnAppPause(pauseStatus); }
    void OnAppQuit() override { Analytics().OnAppQuit(); }

    static PlayData& GetPlayData() { return VeyraAnalytics::Shared().GetPlayData(); }
    static const SessionData* CurrentSession() { return VeyraAnalytics::Shared().CurrentSession(); }

private:
    VeyraAnalytics& Analytics() const { return _analytics ? *_analytics : VeyraAnalytics::Of(*_sdk); }

    VeyraSdk* _sdk = nullptr;
    VeyraAnalytics* _analytics = nullptr;
};

} // namespace VeyraSDK::Scripts::Analytics
