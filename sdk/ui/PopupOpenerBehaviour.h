#pragma once
// A button that opens one popup of the panel. Frame loop.
#include "engine/core/Object.h"
#include "sdk/ui/ButtonBehaviour.h"
#include "sdk/ui/PopupBaseBehaviour.h"

namespace VeyraSDK::Scripts::UI {

class PopupOpenerBehaviour : public ButtonBehaviour {
protected:
    void OnClick() override {
        if (_popupToOpen) _popupToOpen->Open();
    }

private:
    friend class VeyraPanelContent;
    engine::Ref<PopupBaseBehaviour> _popupToOpen;
};

} // namespace VeyraSDK::Scripts::UI
