#pragma once
// A button that sends an analytics event of its own name and parameters (both set in the layout) on each
// click, to its own SDK's analytics. Frame loop.
#include <string>

#include "sdk/analytics/VeyraEvent.h"
#include "sdk/ui/ButtonBehaviour.h"

namespace VeyraSDK::Scripts::UI {

class CustomUIEvent : public ButtonBehaviour {
protected:
    void OnClick() override {
        Analytics::GameEvents(Analytics::VeyraAnalytics::Of(Sdk())).SendCustomEvent(_eventName, _customEventParameters);
    }

private:
    friend class VeyraPanelContent;
    std::string _eventName;
    Analytics::CustomParameters _customEventParameters;
};

} // namespace VeyraSDK::Scripts::UI
