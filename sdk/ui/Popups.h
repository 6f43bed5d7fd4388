#pragma once
// The panel's popups. Each subscribes to its trigger in its own SDK, then runs the base Init. Frame loop.
#include <string>

#include "engine/ui/Text.h"
#include "sdk/core/ErrorReason.h"
#include "sdk/ui/PopupBaseBehaviour.h"

namespace VeyraSDK::Scripts::UI {

// Opens on the orchestrator's general error with one fixed message; nothing of the cause reaches the player.
class ErrorPopup : public PopupBaseBehaviour {
public:
    static constexpr const char* ERROR_DESCRIPTION =
        "Something went wrong, please check your internet and restart the app.";

    void Init() override;

private:
    friend class VeyraPanelContent;
    void OnError(ErrorReason reason);
    engine::Ref<engine::Text> _errorDescription;
};

// Opens when no supported wallet app is installed, unless the phone's wallet can connect by a code.
class NoSupportedWalletPopup : public PopupBaseBehaviour {
public:
    void Init() override;

private:
    void OnError(ErrorReason reason);
};

// Asks before disconnecting; the disconnect button inside it closes it too.
class DisconnectWalletPopup : public PopupBaseBehaviour {
public:
    void Init() override;

private:
    void OnDisconnectWalletClicked() { Close(); }
};

// Tells the player to get a wallet app; opened and closed by buttons only.
class OpenYourBrowserPopup : public PopupBaseBehaviour {};

} // namespace VeyraSDK::Scripts::UI
