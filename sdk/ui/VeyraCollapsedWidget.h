#pragma once
// The SDK's small widget over the game: its button expands the panel. It moves up above an advertisement
// banner when the game asks (its own SDK's LiftVeyraUI); a lift asked before the login is applied once that SDK
// has initialised. Frame loop.
#include <functional>

#include "engine/ui/RectTransform.h"
#include "sdk/ui/Subscriptions.h"
#include "sdk/ui/VeyraWidgetBase.h"

namespace VeyraSDK::Scripts::UI {

class VeyraCollapsedWidget : public VeyraWidgetBase {
public:
    void Awake() override;
    void OnDestroy() override { _events.Clear(); }

private:
    friend class VeyraPanelContent;
    void OnLiftVeyraUI(float bannerHeight);
    void Move(float bannerHeight);

    engine::Ref<engine::RectTransform> _containerRect;
    std::function<void()> _action;
    Subscriptions _events;
};

} // namespace VeyraSDK::Scripts::UI
