#pragma once
// A widget of the SDK that removes itself when its SDK is switched off remotely: at once when the remote
// controller is already gone, otherwise once the remote values are ready. Frame loop.
#include <functional>

#include "engine/core/Component.h"

namespace VeyraSDK::Scripts {
class VeyraSdk;
}

namespace VeyraSDK::Scripts::UI {

class VeyraWidgetBase : public engine::Component {
public:
    // What the widgets ask of the remote switch, about the SDK they belong to. Each SDK has one, set by the
    // panel's part of the SDK's object (VeyraViewController::JoinSdk) from what the SDK's setup joined; until it
    // is set that SDK counts as on.
    struct RemoteSwitch {
        std::function<bool(VeyraSdk&)> isDisposed;
        std::function<void(VeyraSdk&, std::function<void()>)> subscribeToInit;
        std::function<bool(VeyraSdk&)> isVeyraActive;
    };
    static RemoteSwitch& Remote(VeyraSdk& sdk);

    void Awake() override;

    // For UI bindings.
    void Open();
    void Close();
};

// The widget at the top of the screen, shown and hidden by the host game.
class VeyraTopSideWidget : public VeyraWidgetBase {};

} // namespace VeyraSDK::Scripts::UI
