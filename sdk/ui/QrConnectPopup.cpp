/*
 * Follows one connection session at a time through hub events: a new code is encoded into a
 * texture and opens the popup, a refusal hides the code but leaves the popup open, and a
 * connection or a lost socket closes it. _uri and _copied remember the link and whether it reached
 * the clipboard; a new code, a refusal and a close each settle both through ForgetLink.
 */
#include "sdk/ui/QrConnectPopup.h"

#include "engine/core/Clipboard.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/services/PictureTexture.h"
#include "sdk/core/VeyraSdk.h"

namespace VeyraSDK::Scripts::UI {

void QrConnectPopup::Init() {
    if (_events.Empty()) {
        VeyraHub& hub = Sdk().Hub();
        _events.Add(hub.ConnectionCodeShown, this, &QrConnectPopup::OnCodeShown);
        _events.Add(hub.ConnectionCodeRejected, this, &QrConnectPopup::OnCodeRejected);
        _events.Add(hub.WalletConnectedToPolygon, this, &QrConnectPopup::OnConnected);
        _events.Add(hub.WalletConnectedToNotPolygon, this, &QrConnectPopup::OnConnectedNotPolygon);
        _events.Add(hub.SocketDisconnected, this, &QrConnectPopup::OnSocketDisconnected);
    }
    if (_copyLinkButton && !_copyListening) {
        _copyLinkButton->OnClick().Add(this, &QrConnectPopup::OnCopyLinkClicked);
        _copyListening = true;
    }
    PopupBaseBehaviour::Init();
}

void QrConnectPopup::OnDestroy() {
    if (_copyListening && _copyLinkButton) _copyLinkButton->OnClick().Remove(this, &QrConnectPopup::OnCopyLinkClicked);
    PopupBaseBehaviour::OnDestroy();
}

// Being virtual, this also serves the base's close button and Dispose, so those drop the link and
// tell the hub too.
void QrConnectPopup::Close() {
    ForgetLink();
    PopupBaseBehaviour::Close();
    // The orchestrator ignores this when the session already ended (approved, or reset).
    Sdk().Hub().ConnectionCodeClosed.Invoke();
}

void QrConnectPopup::OnCodeShown(std::string uri) {
    std::string error;
    std::optional<engine::DecodedPicture> picture = engine::QrCodeEncoder(_style).Encode(uri, &error);
    _texture = picture ? engine::MakeTexture(*picture, "ConnectionCode") : nullptr;
    // Point filtering keeps the edges of the modules sharp when the code is scaled.
    if (_texture) _texture->SetFilter(engine::Texture::FilterMode::Point);
    if (_codeImage) _codeImage->SetTexture(_texture);
    // Must run before _uri is replaced, since it compares the clipboard with the previous link.
    ForgetLink();
    _uri = _texture ? std::move(uri) : std::string();
    ShowCode(_texture != nullptr);
    if (_texture) {
        SetInstruction(SCAN_TEXT);
    } else {
        // The encoder's reason never quotes the text.
        Sdk().Logger().LogError("[QrConnectPopup] The connection code could not be made: " + error);
        SetInstruction(FAILED_TEXT);
    }
    Open();
}

void QrConnectPopup::OnCodeRejected() {
    if (!GetGameObject().ActiveSelf()) return;
    // That session is over: its code must not be scanned again, nor its link copied.
    ForgetLink();
    ShowCode(false);
    SetInstruction(REJECTED_TEXT);
    Sdk().Logger().Log("[QrConnectPopup] The wallet refused the connection");
}

void QrConnectPopup::OnConnected(std::string) { CloseIfOpen(); }

void QrConnectPopup::OnConnectedNotPolygon(std::string, int32_t) { CloseIfOpen(); }

void QrConnectPopup::OnSocketDisconnected() { CloseIfOpen(); }

void QrConnectPopup::CloseIfOpen() {
    // Without this test every connection would announce the closing of a popup that was not open
    // and raise ConnectionCodeClosed for it.
    if (GetGameObject().ActiveSelf()) Close();
}

void QrConnectPopup::ShowCode(bool shown) {
    if (_codeImage) _codeImage->GetGameObject().SetActive(shown);
    if (_copyLinkButton) _copyLinkButton->GetGameObject().SetActive(shown);
}

void QrConnectPopup::OnCopyLinkClicked() {
    if (_uri.empty()) return;
    const engine::Clipboard* clipboard = GetEngine().FindModule<engine::Clipboard>();
    const bool copied = clipboard != nullptr && clipboard->SetText(_uri);
    // Stays true after one successful copy: a later failed press must not stop ForgetLink from
    // clearing the earlier one.
    _copied = _copied || copied;
    SetInstruction(copied ? COPIED_TEXT : NO_CLIPBOARD_TEXT);
    Sdk().Logger().Log(copied ? "[QrConnectPopup] The connection link was copied"
                              : "[QrConnectPopup] No clipboard for the connection link");
}

void QrConnectPopup::ForgetLink() {
    if (_copied) {
        if (const engine::Clipboard* clipboard = GetEngine().FindModule<engine::Clipboard>())
            clipboard->ClearIfHolding(_uri);
    }
    _copied = false;
    // Cleared last, because ClearIfHolding above needs the link to recognise it.
    _uri.clear();
}

void QrConnectPopup::SetInstruction(const char* text) {
    if (_instructionText) _instructionText->SetText(text);
}

} // namespace VeyraSDK::Scripts::UI
