#pragma once
// The analytics controller as the orchestrator sees it. Every object acts on the same VeyraAnalytics (the
// process-wide one unless a test gives its own), so the second object the orchestrator makes for pause,
// resume and quit works on the same session.
#include "sdk/analytics/VeyraAnalytics.h"
#include "sdk/core/ControllerInterfaces.h"

namespace VeyraSDK::Scripts {
class SdkRegistry;
}

namespace VeyraSDK::Scripts::Analytics {

class VeyraAnalyticsController : public IAnalyticsController {
public:
    VeyraAnalyticsController() : _analytics(VeyraAnalytics::Shared()) {}
    explicit VeyraAnalyticsController(VeyraAnalytics& analytics) : _analytics(analytics) {}

    // Joins the SDK: the first controller of the initialisation order.
    static void JoinSdk(SdkRegistry& registry);

    bool IsInitialized() const override { return _analytics.IsInitialized(); }
    void Init() override { _analytics.Init(); }
    void Dispose() override { _analytics.Dispose(); }
    void OnAppPause(bool pauseStatus) override { _analytics.OnAppPause(pauseStatus); }
    void OnAppQuit() override { _analytics.OnAppQuit(); }

    static PlayData& GetPlayData() { return VeyraAnalytics::Shared().GetPlayData(); }
    static const SessionData* CurrentSession() { return VeyraAnalytics::Shared().CurrentSession(); }

private:
    VeyraAnalytics& _analytics;
};

} // namespace VeyraSDK::Scripts::Analytics
