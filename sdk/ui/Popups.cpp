/*
 * Each Init adds its trigger only while _events is empty, so repeating it does not subscribe
 * twice, and then lets the base wire the close button. Both error popups hear the same hub event
 * and sort it by reason: Other opens one, NoWallet may open the other, and the remaining reasons
 * open neither.
 */
#include "sdk/ui/Popups.h"

#include "sdk/core/VeyraSdk.h"
#include "sdk/ui/PanelEvents.h"

namespace VeyraSDK::Scripts::UI {

void ErrorPopup::Init() {
    if (_events.Empty()) _events.Add(Sdk().Hub().Error, this, &ErrorPopup::OnError);
    PopupBaseBehaviour::Init();
}

void ErrorPopup::OnError(ErrorReason reason) {
    if (reason != ErrorReason::Other) return;
    if (_errorDescription) _errorDescription->SetText(ERROR_DESCRIPTION);
    Open();
}

void NoSupportedWalletPopup::Init() {
    if (_events.Empty()) _events.Add(Sdk().Hub().Error, this, &NoSupportedWalletPopup::OnError);
    PopupBaseBehaviour::Init();
}

void NoSupportedWalletPopup::OnError(ErrorReason reason) {
    // A desktop without a wallet app still connects, by a code: nothing to install there.
    if (reason == ErrorReason::NoWallet && !Sdk().Hub().ConnectsByCode()) Open();
}

void DisconnectWalletPopup::Init() {
    if (_events.Empty()) {
        _events.Add(Sdk().Part<PanelEvents>().DisconnectWalletClicked, this,
                    &DisconnectWalletPopup::OnDisconnectWalletClicked);
    }
    PopupBaseBehaviour::Init();
}

} // namespace VeyraSDK::Scripts::UI
