#include "sdk/ui/PopupBaseBehaviour.h"

#include "engine/core/GameObject.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraSdk.h"

namespace VeyraSDK::Scripts::UI {

engine::Event<PopupBaseBehaviour*>& PopupBaseBehaviour::PopupOpened() {
    return ClassWide<&PopupBaseBehaviour::PopupOpened>();
}

engine::Event<PopupBaseBehaviour*>& PopupBaseBehaviour::PopupClosed() {
    return ClassWide<&PopupBaseBehaviour::PopupClosed>();
}

void PopupBaseBehaviour::Init() {
    if (_closeButton && !_listening) {
        _closeButton->OnClick().Add(this, &PopupBaseBehaviour::OnCloseClicked);
        _listening = true;
    }
    VQLogger::Log("[PopupBaseBehaviour] Popup Initialized:" + GetGameObject().Name() + ", Not Opened");
}

void PopupBaseBehaviour::Open() {
    GetGameObject().SetActive(true);
    PopupOpened().Invoke(this);
    VQLogger::Log("[PopupBaseBehaviour] Popup Opened:" + GetGameObject().Name());
}

void PopupBaseBehaviour::Close() {
    GetGameObject().SetActive(false);
    PopupClosed().Invoke(this);
    VQLogger::Log("[PopupBaseBehaviour] Popup Closed:" + GetGameObject().Name());
}

void PopupBaseBehaviour::OnDestroy() {
    if (_listening && _closeButton) _closeButton->OnClick().Remove(this, &PopupBaseBehaviour::OnCloseClicked);
}

} // namespace VeyraSDK::Scripts::UI
