#include "sdk/ui/PanelButtons.h"
#include "sdk/core/VeyraSdk.h"

namespace VeyraSDK::Scripts::UI {

engine::Event<>& DisconnectWalletBehaviour::DisconnectWalletClicked() {
    return ClassWide<&DisconnectWalletBehaviour::DisconnectWalletClicked>();
}

engine::Event<>& CloseNftPanelBehaviour::CloseNftPanelClicked() {
    return ClassWide<&CloseNftPanelBehaviour::CloseNftPanelClicked>();
}

engine::Event<>& CollapseBehaviour::CollapseClicked() { return ClassWide<&CollapseBehaviour::CollapseClicked>(); }

engine::Event<>& UncollapseBehaviour::UncollapseClicked() {
    return ClassWide<&UncollapseBehaviour::UncollapseClicked>();
}

engine::Event<>& OpenPanelUncollapsed::OpenPanelUncollapsedClicked() {
    return ClassWide<&OpenPanelUncollapsed::OpenPanelUncollapsedClicked>();
}

} // namespace VeyraSDK::Scripts::UI
