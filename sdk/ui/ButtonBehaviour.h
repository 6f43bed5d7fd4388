#pragma once
// Base of the panel's buttons: at creation finds the UI button on its own object and its engine's SDK (the
// events a click raises are that SDK's), and turns each click into OnClick. Frame loop.
#include "engine/core/Component.h"
#include "engine/ui/Button.h"

namespace VeyraSDK::Scripts {
class VeyraSdk;
}

namespace VeyraSDK::Scripts::UI {

struct PanelEvents;

class ButtonBehaviour : public engine::Component {
public:
    void Awake() override;
    void OnDestroy() override;

protected:
    virtual void OnClick() = 0;
    // Set from Awake on, the SDK outlives every scene object of its engine.
    VeyraSdk& Sdk() const { return *_sdk; }
    PanelEvents& Events() const;
    engine::Ref<engine::Button> _button;

private:
    void Clicked() { OnClick(); }
    VeyraSdk* _sdk = nullptr;
};

} // namespace VeyraSDK::Scripts::UI
