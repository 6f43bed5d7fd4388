#pragma once
// Base of the panel's buttons: finds the UI button on its own object at creation and turns each click into
// OnClick. Frame loop.
#include "engine/core/Component.h"
#include "engine/ui/Button.h"

namespace VeyraSDK::Scripts::UI {

class ButtonBehaviour : public engine::Component {
public:
    void Awake() override;
    void OnDestroy() override;

protected:
    virtual void OnClick() = 0;
    engine::Ref<engine::Button> _button;

private:
    void Clicked() { OnClick(); }
};

} // namespace VeyraSDK::Scripts::UI
