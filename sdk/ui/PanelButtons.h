#pragma once
// The panel's buttons that only announce their click: each raises its class-wide event in its own SDK
// (PanelEvents), which the view controller (and for the disconnect button the orchestrator and the disconnect
// popup) listens to. The static accessors are the facade over the current engine's SDK's. Frame loop.
#include "engine/core/Event.h"
#include "sdk/ui/ButtonBehaviour.h"

namespace VeyraSDK::Scripts::UI {

class DisconnectWalletBehaviour : public ButtonBehaviour {
public:
    static engine::Event<>& DisconnectWalletClicked();

protected:
    void OnClick() override;
};

class CloseNftPanelBehaviour : public ButtonBehaviour {
public:
    static engine::Event<>& CloseNftPanelClicked();

protected:
    void OnClick() override;
};

class CollapseBehaviour : public ButtonBehaviour {
public:
    static engine::Event<>& CollapseClicked();

protected:
    void OnClick() override;
};

class UncollapseBehaviour : public ButtonBehaviour {
public:
    static engine::Event<>& UncollapseClicked();

protected:
    void OnClick() override;
};

class OpenPanelUncollapsed : public ButtonBehaviour {
public:
    static engine::Event<>& OpenPanelUncollapsedClicked();

protected:
    void OnClick() override;
};

} // namespace VeyraSDK::Scripts::UI
