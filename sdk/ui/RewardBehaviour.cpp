#include "sdk/ui/RewardBehaviour.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace VeyraSDK::Scripts::UI {

void RewardBehaviour::Init(const std::string& amount) {
    if (_rewardAmountText) _rewardAmountText->SetText("+" + amount + " tokens earned!");
}

void RewardBehaviour::Update() {
    // A duration of zero or less means the toast is not shown at all.
    if (_duration > 0.0f) _time += GetEngine().GetTime().DeltaTime() / _duration;
    const float alpha = _duration > 0.0f ? std::clamp(1.0f - _time, 0.0f, 1.0f) : 0.0f;
    if (_canvasGroup) _canvasGroup->SetAlpha(alpha);
    if (alpha <= 0.0f) GetScene().Destroy(&GetGameObject());
}

} // namespace VeyraSDK::Scripts::UI
