#pragma once
// One popup of the panel: opened by its trigger, closed by its close button. Each opening and closing is
// announced class-wide, which shows and hides the view controller's popup layer. Frame loop.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/Button.h"
#include "sdk/ui/IPop.h"
#include "sdk/ui/Subscriptions.h"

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
    engine::Ref<engine::Button> _closeButton;
    Subscriptions _events; // the popup's triggers, for its whole life

private:
    void OnCloseClicked() { Close(); }
    bool _listening = false;
};

} // namespace VeyraSDK::Scripts::UI
