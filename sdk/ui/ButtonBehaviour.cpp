#include "sdk/ui/ButtonBehaviour.h"

#include "engine/core/GameObject.h"

namespace VeyraSDK::Scripts::UI {

void ButtonBehaviour::Awake() {
    _button = GetComponent<engine::Button>();
    if (_button) _button->OnClick().Add(this, &ButtonBehaviour::Clicked);
}

void ButtonBehaviour::OnDestroy() {
    // The button may already be gone when the whole object goes.
    if (_button) _button->OnClick().Remove(this, &ButtonBehaviour::Clicked);
}

} // namespace VeyraSDK::Scripts::UI
