#pragma once
// A widget of the SDK that removes itself when the SDK is switched off remotely: at once when the remote
// controller is already gone, otherwise once the remote values are ready. Frame loop.
#include <functional>

#include "engine/core/Component.h"

namespace VeyraSDK::Scripts::UI {

class VeyraWidgetBase : public engine::Component {
public:
    // What the widgets ask of the remote switch; the SDK's setup fills it in from the remote controller.
    // Until it does the SDK counts as on.
    struct RemoteSwitch {
        std::function<bool()> isDisposed;
        std::function<void(std::function<void()>)> subscribeToInit;
        std::function<bool()> isVeyraActive;
    };
    static RemoteSwitch& Remote();

    void Awake() override;

    // For UI bindings.
    void Open();
    void Close();
};

// The widget at the top of the screen, shown and hidden by the host game.
class VeyraTopSideWidget : public VeyraWidgetBase {};

} // namespace VeyraSDK::Scripts::UI
