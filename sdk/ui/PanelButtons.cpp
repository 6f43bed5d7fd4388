/*
 * Each button reaches its event by two routes: OnClick raises the one in the SDK the button
 * belongs to, while the static accessor returns the one in the current engine's SDK. With several
 * engines these can be different objects, so a listener added through the accessor hears a button
 * only when both lead to the same SDK.
 */
#include "sdk/ui/PanelButtons.h"

#include "sdk/ui/PanelEvents.h"

namespace VeyraSDK::Scripts::UI {

engine::Event<>& DisconnectWalletBehaviour::DisconnectWalletClicked() {
    return PanelEvents::Current().DisconnectWalletClicked;
}
void DisconnectWalletBehaviour::OnClick() { Events().DisconnectWalletClicked.Invoke(); }

engine::Event<>& CloseNftPanelBehaviour::CloseNftPanelClicked() { return PanelEvents::Current().CloseNftPanelClicked; }
void CloseNftPanelBehaviour::OnClick() { Events().CloseNftPanelClicked.Invoke(); }

engine::Event<>& CollapseBehaviour::CollapseClicked() { return PanelEvents::Current().CollapseClicked; }
void CollapseBehaviour::OnClick() { Events().CollapseClicked.Invoke(); }

engine::Event<>& UncollapseBehaviour::UncollapseClicked() { return PanelEvents::Current().UncollapseClicked; }
void UncollapseBehaviour::OnClick() { Events().UncollapseClicked.Invoke(); }

engine::Event<>& OpenPanelUncollapsed::OpenPanelUncollapsedClicked() {
    return PanelEvents::Current().OpenPanelUncollapsedClicked;
}
void OpenPanelUncollapsed::OnClick() { Events().OpenPanelUncollapsedClicked.Invoke(); }

} // namespace VeyraSDK::Scripts::UI
