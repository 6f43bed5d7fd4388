#include "sdk/ui/ButtonBehaviour.h"

#include "engine/core/GameObject.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/ui/PanelEvents.h"

namespace VeyraSDK::Scripts::UI {

void ButtonBehaviour::Awake() {
    _sdk = &VeyraSdk::Of(GetEngine());
    _button = GetComponent<engine::Button>();
    if (_button) _button->OnClick().Add(this, &ButtonBehaviour::Clicked);
}

PanelEvents& ButtonBehaviour::Events() const { return _sdk->Part<PanelEvents>(); }

void ButtonBehaviour::OnDestroy() {
    // The button may already be gone when the whole object goes.
    if (_button) _button->OnClick().Remove(this, &ButtonBehaviour::Clicked);
}

} // namespace VeyraSDK::Scripts::UI
