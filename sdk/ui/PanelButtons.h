#pragma once
// The panel's buttons that only announce their click: each raises its class-wide event, which the view
// controller (and for the disconnect button the disconnect popup) listens to. Frame loop.
#include "engine/core/Event.h"
#include "sdk/ui/ButtonBehaviour.h"

namespace VeyraSDK::Scripts::UI {

class DisconnectWalletBehaviour : public ButtonBehaviour {
public:
    static engine::Event<>& DisconnectWalletClicked();

protected:
    void OnClick() override { DisconnectWalletClicked().Invoke(); }
};

class CloseNftPanelBehaviour : public ButtonBehaviour {
public:
    static engine::Event<>& CloseNftPanelClicked();

protected:
    void OnClick() override { CloseNftPanelClicked().Invoke(); }
};

class CollapseBehaviour : public ButtonBehaviour {
public:
    static engine::Event<>& CollapseClicked();

protected:
    void OnClick() override { CollapseClicked().Invoke(); }
};

class UncollapseBehaviour : public ButtonBehaviour {
public:
    static engine::Event<>& UncollapseClicked();

protected:
    void OnClick() override { UncollapseClicked().Invoke(); }
};

class OpenPanelUncollapsed : public ButtonBehaviour {
public:
    static engine::Event<>& OpenPanelUncollapsedClicked();

protected:
    void OnClick() override { OpenPanelUncollapsedClicked().Invoke(); }
};

} // namespace VeyraSDK::Scripts::UI
