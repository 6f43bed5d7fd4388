#include "sdk/ui/RewardBehaviour.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace VeyraSDK::Scripts::UI {

namespace {
// The amount comes with two decimals ("12.50"); the toast reads it as a player would say it ("12.5", "5").
// Anything but plain decimal digits is shown as it came.
std::string WithoutTrailingZeros(const std::string& amount) {
    const size_t dot = amount.find('.');
    if (dot == std::string::npos || dot == 0) return amount;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!std::all_of(amount.begin(), amount.begin() + dot, digit) ||
        !std::all_of(amount.begin() + dot + 1, amount.end(), digit))
        return amount;
    size_t end = amount.size();
    while (end > dot + 1 && amount[end - 1] == '0')
        --end;
    if (end == dot + 1) end = dot;
    return amount.substr(0, end);
}
} // namespace

std::string RewardBehaviour::ToastText(const std::string& amount) {
    return "+" + WithoutTrailingZeros(amount) + " tokens earned!";
}

void RewardBehaviour::Init(const std::string& amount) {
    if (_rewardAmountText) _rewardAmountText->SetText(ToastText(amount));
}

void RewardBehaviour::Update() {
    // A duration of zero or less means the toast is not shown at all.
    if (_duration > 0.0f) _time += GetEngine().GetTime().DeltaTime() / _duration;
    const float alpha = _duration > 0.0f ? std::clamp(1.0f - _time, 0.0f, 1.0f) : 0.0f;
    if (_canvasGroup) _canvasGroup->SetAlpha(alpha);
    if (alpha <= 0.0f) GetScene().Destroy(&GetGameObject());
}

} // namespace VeyraSDK::Scripts::UI
