#pragma once
// What the host game calls to place the SDK's interface: lift it above an advertisement banner and show or
// hide the top-side widget. A facade over the current engine's SDK: its events are that SDK's PanelEvents,
// which the panel's own components hear. Every call is dropped, with a log line, until the platform client's
// transport is open. The events are raised on the caller's thread, the frame loop.
#include "engine/core/Event.h"

namespace VeyraSDK::Scripts::UI {

class VeyraWidget {
public:
    static engine::Event<bool>& ChangeTopSideWidgetStatus();
    static engine::Event<float>& LiftVeyraUI();

    static void EnableTopSideWidget();
    static void DisableTopSideWidget();
    // bannerHeight in the UI's units.
    static void AdjustHeightForBanner(float bannerHeight);
    static void ResetVeyraUI();

private:
    static bool PlatformReady();
};

} // namespace VeyraSDK::Scripts::UI
