#pragma once
// The reward toast: "+12.5 tokens earned!" (an amount of "5.00" reads "+5"), fading linearly from opaque to clear over
// its duration in game time (frozen while the time scale is 0), then gone. Frame loop.
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

namespace VeyraSDK::Scripts::UI {

class RewardBehaviour : public engine::Component {
public:
    // "+<amount> tokens earned!", the amount without trailing zeros.
    static std::string ToastText(const std::string& amount);
    void Init(const std::string& amount);
    void Update() override;

    float Duration() const { return _duration; }

private:
    friend class VeyraPanelContent;
    engine::Ref<engine::Text> _rewardAmountText;
    engine::Ref<engine::CanvasGroup> _canvasGroup;
    float _duration = 3.0f;
    float _time = 0.0f;
};

} // namespace VeyraSDK::Scripts::UI
