#pragma once
// How a desktop without a wallet app connects the wallet app on the player's phone: the session's connection
// URI as a QR code, one line telling the player to scan it, a "Copy link" button and a close button. It opens
// when the orchestrator shows the code, closes by itself once the wallet approves or the session is reset,
// shows the wallet's refusal, and a close by the player ends the pending session (the next press shows a fresh
// code). The URI carries the session key: it is drawn, and put on the clipboard only by the player's own press
// of "Copy link", and taken off it again once its session is over (if the clipboard still holds it); it is
// never logged. Frame loop.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/Texture.h"
#include "engine/services/QrCodeEncoder.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "sdk/ui/PopupBaseBehaviour.h"

namespace VeyraSDK::Scripts::UI {

class QrConnectPopup : public PopupBaseBehaviour {
public:
    static constexpr const char* SCAN_TEXT = "Scan this code with the wallet app on your phone to connect.";
    static constexpr const char* REJECTED_TEXT =
        "Your wallet refused the connection. Close this and press connect to try again.";
    static constexpr const char* FAILED_TEXT = "The code could not be made. Close this and press connect to try again.";
    static constexpr const char* COPIED_TEXT = "Link copied. Paste it into your wallet app, or scan the code.";
    static constexpr const char* NO_CLIPBOARD_TEXT = "The link could not be copied here. Scan the code instead.";

    void Init() override;
    // Also ends the pending session, unless the wallet's answer already did.
    void Close() override;
    // The code last shown (rows bottom to top, as textures hold them); none before the first.
    const std::shared_ptr<engine::Texture>& CodeTexture() const { return _texture; }

    void OnDestroy() override;

private:
    friend class VeyraPanelContent;
    void OnCodeShown(std::string uri);
    void OnCodeRejected();
    void OnConnected(std::string address);
    void OnConnectedNotPolygon(std::string address, int32_t chainId);
    void OnSocketDisconnected();
    void CloseIfOpen();
    void SetInstruction(const char* text);
    void OnCopyLinkClicked();
    // The code and its link show together: neither outlives the session they belong to.
    void ShowCode(bool shown);
    // The session of the link is over: it goes, from the clipboard too.
    void ForgetLink();

    engine::Ref<engine::RawImage> _codeImage;
    engine::Ref<engine::Button> _copyLinkButton; // optional
    bool _copyListening = false;
    std::string _uri;     // the code's link while it may be used
    bool _copied = false; // _uri was put on the clipboard
    engine::Ref<engine::Text> _instructionText;
    std::shared_ptr<engine::Texture> _texture;
    engine::QrCodeStyle _style; // 8 pixels a module, a 4-module quiet zone
};

} // namespace VeyraSDK::Scripts::UI
