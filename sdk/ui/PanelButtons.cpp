#include "sdk/ui/PanelButtons.h"

namespace VeyraSDK::Scripts::UI {

engine::Event<>& DisconnectWalletBehaviour::DisconnectWalletClicked() {
    static engine::Event<> event;
    return event;
}

engine::Event<>& CloseNftPanelBehaviour::CloseNftPanelClicked() {
    static engine::Event<> event;
    return event;
}

engine::Event<>& CollapseBehaviour::CollapseClicked() {
    static engine::Event<> event;
    return event;
}

engine::Event<>& UncollapseBehaviour::UncollapseClicked() {
    static engine::Event<> event;
    return event;
}

engine::Event<>& OpenPanelUncollapsed::OpenPanelUncollapsedClicked() {
    static engine::Event<> event;
    return event;
}

} // namespace VeyraSDK::Scripts::UI
