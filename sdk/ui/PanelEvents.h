#pragma once
// The panel's class-wide events, one set per engine's SDK (VeyraSdk::Part<PanelEvents>()): the buttons' clicks,
// the popups' opening and closing, the selection of a list item and the host game's widget calls. The panel's
// components and the orchestrator's links raise and hear them through the SDK they belong to; the static
// accessors of the classes that raise them (ConnectWalletBehaviour::ConnectWalletClicked() and the others) are
// the facade over the current engine's SDK's. Frame loop.
#include "engine/core/Event.h"
#include "sdk/core/NftData.h"
#include "sdk/core/VeyraSdk.h"

namespace VeyraSDK::Scripts::UI {

class PopupBaseBehaviour;

struct PanelEvents {
    // The facade accessors' source: the current engine's SDK's.
    static PanelEvents& Current() { return VeyraSdk::Current().Part<PanelEvents>(); }

    engine::Event<> ConnectWalletClicked;        // ConnectWalletBehaviour
    engine::Event<> CancelConnectClicked;        // CancelConnectBehaviour
    engine::Event<> DisconnectWalletClicked;     // DisconnectWalletBehaviour
    engine::Event<> CloseNftPanelClicked;        // CloseNftPanelBehaviour
    engine::Event<> CollapseClicked;             // CollapseBehaviour
    engine::Event<> UncollapseClicked;           // UncollapseBehaviour
    engine::Event<> OpenPanelUncollapsedClicked; // OpenPanelUncollapsed
    engine::Event<> NftSelectionPanelClicked;    // NftSelectionPanelBehaviour
    engine::Event<NftDataPtr> NftSelected;       // NftImageBehaviour: the player picked an item
    engine::Event<PopupBaseBehaviour*> PopupOpened;
    engine::Event<PopupBaseBehaviour*> PopupClosed;
    engine::Event<bool> ChangeTopSideWidgetStatus; // VeyraWidget
    engine::Event<float> LiftVeyraUI;              // VeyraWidget (banner height)
};

} // namespace VeyraSDK::Scripts::UI
