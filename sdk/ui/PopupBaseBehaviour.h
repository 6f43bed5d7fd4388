#pragma once
// One popup of the panel: opened by its trigger, closed by its close button. Each opening and closing is
// announced class-wide in the popup's own SDK (PanelEvents), which shows and hides the view controller's popup
// layer; the static accessors are the facade over the current engine's SDK's. A popup may be opened, closed and
// initialised while it has never been active, before its Awake: it finds its SDK at each use. Frame loop.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/Button.h"
#include "sdk/ui/IPop.h"
#include "sdk/ui/Subscriptions.h"

namespace VeyraSDK::Scripts {
class VeyraSdk;
}

namespace VeyraSDK::Scripts::UI {

class PopupBaseBehaviour : public engine::Component, public IPop {
public:
    static engine::Event<PopupBaseBehaviour*>& PopupOpened();
    static engine::Event<PopupBaseBehaviour*>& PopupClosed();

    // Wires the close button; the popup's active state is left as it is.
    void Init() override;
    void Dispose() override { Close(); }
    virtual void Open();
    virtual void Close();

    void OnDestroy() override;

protected:
    friend class VeyraPanelContent;
    VeyraSdk& Sdk() const;
    engine::Ref<engine::Button> _closeButton;
    Subscriptions _events; // the popup's triggers, for its whole life

private:
    void OnCloseClicked() { Close(); }
    bool _listening = false;
};

} // namespace VeyraSDK::Scripts::UI
