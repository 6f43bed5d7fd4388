#include "sdk/ui/VeyraViewController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "sdk/core/Extentions.h"
#include "sdk/core/SdkRegistry.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraController.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletEvents.h"
#include "sdk/ui/ConnectWaitBehaviours.h"
#include "sdk/ui/ConnectWalletBehaviour.h"
#include "sdk/ui/NftImageBehaviour.h"
#include "sdk/ui/NftSelectionPanelBehaviour.h"
#include "sdk/ui/PanelButtons.h"
#include "sdk/ui/PopupBaseBehaviour.h"
#include "sdk/ui/RewardBehaviour.h"
#include "sdk/ui/VeyraPanelContent.h"
#include "sdk/ui/VeyraWidget.h"

namespace VeyraSDK::Scripts::UI {

void VeyraViewController::JoinSdk(SdkRegistry& registry) {
    registry.AddObjectPart([](engine::GameObject& root, VeyraController& controller) {
        engine::GameObject* panel = root.GetScene().Instantiate(VeyraPanelContent::PANEL_TEMPLATE, &root);
        VeyraViewController* view =
            panel != nullptr ? panel->GetComponentInChildren<VeyraViewController>(true) : nullptr;
        if (view == nullptr) {
            VQLogger::LogError(std::string("The SDK panel template \"") + VeyraPanelContent::PANEL_TEMPLATE +
                               "\" is missing or has no VeyraViewController; the SDK runs without its panel");
            return;
        }
        controller.SetViewController(view);
    });
    registry.Link(ConnectWalletBehaviour::ConnectWalletClicked(), &VeyraController::OnConnectClicked);
    registry.Link(DisconnectWalletBehaviour::DisconnectWalletClicked(), &VeyraController::OnDisconnectClicked);
    registry.Link(CancelConnectBehaviour::CancelConnectClicked(), &VeyraController::OnCancelConnectClicked);
    registry.Link(NftImageBehaviour::NftSelected(), &VeyraController::OnNftSelected);
}

bool VeyraViewController::HasSelectedNft() { return !VeyraController::WalletData().SelectedNftData()->NftId.empty(); }

bool VeyraViewController::IsCurrent(const engine::Ref<engine::GameObject>& panel) const {
    return panel && _currentScreen && panel->Name() == _currentScreen->Name();
}

void VeyraViewController::Init() {
    _popups = Extentions::GetAllInstancesOfMono<IPop>(GetGameObject());
    for (IPop* popup : _popups)
        popup->Init();
    CollapsePanel();
    OpenPanel(_unCollapsedNotConnectedPanel.Get());
    Subscribe();
    if (_nftImagesView) _nftImagesView->Init();
    _isInitialized = true;
    Initialized.Invoke();
}

void VeyraViewController::Dispose() {
    if (_nftImagesView) _nftImagesView->Dispose();
    _events.Clear();
}

void VeyraViewController::Subscribe() {
    _events.Clear();
    auto hook = [this](auto& event, auto method) { _events.Add(event, this, method); };
    hook(VeyraController::WalletConnectedToPolygon(), &VeyraViewController::OnWalletConnectedToPolygon);
    hook(VeyraController::WalletDisconnected(), &VeyraViewController::OnWalletDisconnected);
    hook(VeyraController::WalletConnectedToNotPolygon(), &VeyraViewController::OnWalletConnectedToNotPolygon);
    hook(VeyraSdk::Of(GetEngine()).Part<WalletEvents>().WalletNftCountReceived,
         &VeyraViewController::OnWalletNftCountReceived);
    hook(VeyraSdk::Of(GetEngine()).Part<WalletEvents>().RewardsForLevelReceived,
         &VeyraViewController::OnRewardsForLevelReceived);
    hook(NftSelectionPanelBehaviour::NftSelectionPanelClicked(), &VeyraViewController::OnNftSelectionPanelClicked);
    hook(CloseNftPanelBehaviour::CloseNftPanelClicked(), &VeyraViewController::UnCollapsePanel);
    hook(CollapseBehaviour::CollapseClicked(), &VeyraViewController::CollapsePanel);
    hook(UncollapseBehaviour::UncollapseClicked(), &VeyraViewController::UnCollapsePanel);
    hook(OpenPanelUncollapsed::OpenPanelUncollapsedClicked(), &VeyraViewController::UnCollapsePanel);
    hook(PopupBaseBehaviour::PopupOpened(), &VeyraViewController::OnPopupOpened);
    hook(PopupBaseBehaviour::PopupClosed(), &VeyraViewController::OnPopupClosed);
    hook(VeyraWidget::ChangeTopSideWidgetStatus(), &VeyraViewController::OnChangeTopSideWidgetStatus);
    hook(VeyraWidget::LiftVeyraUI(), &VeyraViewController::OnLiftVeyraUI);
}

void VeyraViewController::OpenPanel(engine::GameObject* screenToOpen) {
    if (screenToOpen == nullptr) return;
    _currentScreen = screenToOpen;
    const std::string name = screenToOpen->Name();
    for (const engine::Ref<engine::GameObject>* panel :
         {&_nftsListPanel, &_unCollapsedNotConnectedPanel, &_unCollapsedConnectedNoNftSelectedPanel,
          &_unCollapsedConnectedNotPolygonChainPanel, &_unCollapsedConnectedNftSelectedPanel,
          &_unCollapsedConnectedHasNoNftPanel}) {
        if (*panel) (*panel)->SetActive((*panel)->Name() == name);
    }
}

void VeyraViewController::CollapsePanel() { GetGameObject().SetActive(false); }

void VeyraViewController::UnCollapsePanel() {
    GetGameObject().SetActive(true);
    engine::GameObject* screen = nullptr;
    if (!VeyraController::IsConnected()) {
        screen = _unCollapsedNotConnectedPanel.Get();
    } else if (HasSelectedNft()) {
        screen = _unCollapsedConnectedNftSelectedPanel.Get();
    } else if (VeyraController::IsConnectedToPolygon()) {
        screen = IsCurrent(_unCollapsedConnectedHasNoNftPanel) ? _unCollapsedConnectedHasNoNftPanel.Get()
                                                               : _unCollapsedConnectedNoNftSelectedPanel.Get();
    } else {
        screen = _unCollapsedConnectedNotPolygonChainPanel.Get();
    }
    OpenPanel(screen);
}

void VeyraViewController::OnWalletConnectedToPolygon(std::string) {
    if (HasSelectedNft() && !IsCurrent(_nftsListPanel)) OpenPanel(_unCollapsedConnectedNftSelectedPanel.Get());
}

void VeyraViewController::OnWalletDisconnected(std::string) { OpenPanel(_unCollapsedNotConnectedPanel.Get()); }

void VeyraViewController::OnWalletConnectedToNotPolygon(std::string, int32_t) {
    OpenPanel(_unCollapsedConnectedNotPolygonChainPanel.Get());
}

void VeyraViewController::OnWalletNftCountReceived(int nftCount) {
    if (nftCount <= 0) {
        OpenPanel(_unCollapsedConnectedHasNoNftPanel.Get());
    } else if (IsCurrent(_nftsListPanel)) {
        return;
    } else if (HasSelectedNft()) {
        OpenPanel(_unCollapsedConnectedNftSelectedPanel.Get());
    } else {
        OpenPanel(_unCollapsedConnectedNoNftSelectedPanel.Get());
    }
}

void VeyraViewController::OnRewardsForLevelReceived(std::string, std::string earnedBalance) {
    engine::GameObject* toast = GetScene().Instantiate(_rewardBehaviour);
    RewardBehaviour* reward = toast != nullptr ? toast->GetComponent<RewardBehaviour>() : nullptr;
    if (reward != nullptr) reward->Init(earnedBalance);
}

void VeyraViewController::OnNftSelectionPanelClicked() { OpenPanel(_nftsListPanel.Get()); }

void VeyraViewController::OnPopupOpened(PopupBaseBehaviour*) {
    if (_popupsContainer) _popupsContainer->SetActive(true);
}

void VeyraViewController::OnPopupClosed(PopupBaseBehaviour*) {
    if (_popupsContainer) _popupsContainer->SetActive(false);
}

void VeyraViewController::OnChangeTopSideWidgetStatus(bool toggle) {
    if (_topSideWidget) _topSideWidget->SetActive(toggle);
}

void VeyraViewController::OnLiftVeyraUI(float bannerHeight) {
    if (!_parentContainer) return;
    engine::Vector2 offset = _parentContainer->OffsetMin();
    offset.y = bannerHeight;
    _parentContainer->SetOffsetMin(offset);
}

} // namespace VeyraSDK::Scripts::UI
