/*
 * Decides which of six sub-panels the expanded panel shows, from the hub's wallet state and the
 * panel's events. JoinSdk registers the step that instantiates the panel and hands its view to the
 * controller. Init then puts the view into its starting state and subscribes the handlers, and
 * Dispose drops those subscriptions. Screen changes go through OpenPanel, which records the
 * current screen; later decisions read that record to avoid pulling the user away from a screen.
 */
#include "sdk/ui/VeyraViewController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "sdk/core/Extentions.h"
#include "sdk/core/SdkEventLink.h"
#include "sdk/core/SdkRegistry.h"
#include "sdk/core/VeyraController.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletEvents.h"
#include "sdk/ui/PanelEvents.h"
#include "sdk/ui/RewardBehaviour.h"
#include "sdk/ui/VeyraPanelContent.h"

namespace VeyraSDK::Scripts::UI {

void VeyraViewController::JoinSdk(SdkRegistry& registry, VeyraWidgetBase::RemoteSwitch remote) {
    registry.AddObjectPart([remote](engine::GameObject& root, VeyraController& controller) {
        VeyraSdk& sdk = VeyraSdk::Of(root.GetEngine());
        // Before the panel's widgets are made: they ask it at creation.
        VeyraWidgetBase::Remote(sdk) = remote;
        engine::GameObject* panel = root.GetScene().Instantiate(VeyraPanelContent::PANEL_TEMPLATE, &root);
        VeyraViewController* view =
            panel != nullptr ? panel->GetComponentInChildren<VeyraViewController>(true) : nullptr;
        // Covers both a template that could not be instantiated and one without the view. The
        // controller is then given no view, and the SDK carries on.
        if (view == nullptr) {
            sdk.Logger().LogError(std::string("The SDK panel template \"") + VeyraPanelContent::PANEL_TEMPLATE +
                                  "\" is missing or has no VeyraViewController; the SDK runs without its panel");
            return;
        }
        controller.SetViewController(view);
    });
    // These clicks need work from the controller. Clicks that merely change what is shown are
    // hooked by the view itself in Subscribe.
    LinkSdkEvent(registry, &PanelEvents::ConnectWalletClicked, &VeyraController::OnConnectClicked);
    LinkSdkEvent(registry, &PanelEvents::DisconnectWalletClicked, &VeyraController::OnDisconnectClicked);
    LinkSdkEvent(registry, &PanelEvents::CancelConnectClicked, &VeyraController::OnCancelConnectClicked);
    LinkSdkEvent(registry, &PanelEvents::NftSelected, &VeyraController::OnNftSelected);
}

VeyraSdk& VeyraViewController::Sdk() const { return VeyraSdk::Of(GetEngine()); }

bool VeyraViewController::HasSelectedNft() const { return !Sdk().Hub().WalletData().SelectedNftData()->NftId.empty(); }

// Compares names rather than addresses, which works because names are unique within a layout.
// False when the panel is not wired or no screen has been opened yet.
bool VeyraViewController::IsCurrent(const engine::Ref<engine::GameObject>& panel) const {
    return panel && _currentScreen && panel->Name() == _currentScreen->Name();
}

void VeyraViewController::Init() {
    _popups = Extentions::GetAllInstancesOfMono<IPop>(GetGameObject());
    for (IPop* popup : _popups)
        popup->Init();
    // The panel starts hidden but already has a current screen, so the handlers subscribed next
    // find a defined state.
    CollapsePanel();
    OpenPanel(_unCollapsedNotConnectedPanel.Get());
    Subscribe();
    if (_nftImagesView) _nftImagesView->Init();
    // Set before the event is raised, so that listeners already find the view initialised.
    _isInitialized = true;
    Initialized.Invoke();
}

void VeyraViewController::Dispose() {
    if (_nftImagesView) _nftImagesView->Dispose();
    _events.Clear();
}

void VeyraViewController::Subscribe() {
    // Drops earlier subscriptions first; otherwise a second Init would make each handler run twice
    // per event.
    _events.Clear();
    VeyraSdk& sdk = Sdk();
    VeyraHub& hub = sdk.Hub();
    WalletEvents& wallet = sdk.Part<WalletEvents>();
    PanelEvents& panel = sdk.Part<PanelEvents>();
    auto hook = [this](auto& event, auto method) { _events.Add(event, this, method); };
    hook(hub.WalletConnectedToPolygon, &VeyraViewController::OnWalletConnectedToPolygon);
    hook(hub.WalletDisconnected, &VeyraViewController::OnWalletDisconnected);
    hook(hub.WalletConnectedToNotPolygon, &VeyraViewController::OnWalletConnectedToNotPolygon);
    hook(wallet.WalletNftCountReceived, &VeyraViewController::OnWalletNftCountReceived);
    hook(wallet.RewardsForLevelReceived, &VeyraViewController::OnRewardsForLevelReceived);
    hook(panel.NftSelectionPanelClicked, &VeyraViewController::OnNftSelectionPanelClicked);
    // Closing the list shares its handler with expanding the panel, since that handler works out
    // the screen afresh from the wallet state.
    hook(panel.CloseNftPanelClicked, &VeyraViewController::UnCollapsePanel);
    hook(panel.CollapseClicked, &VeyraViewController::CollapsePanel);
    hook(panel.UncollapseClicked, &VeyraViewController::UnCollapsePanel);
    hook(panel.OpenPanelUncollapsedClicked, &VeyraViewController::UnCollapsePanel);
    hook(panel.PopupOpened, &VeyraViewController::OnPopupOpened);
    hook(panel.PopupClosed, &VeyraViewController::OnPopupClosed);
    hook(panel.ChangeTopSideWidgetStatus, &VeyraViewController::OnChangeTopSideWidgetStatus);
    hook(panel.LiftVeyraUI, &VeyraViewController::OnLiftVeyraUI);
}

// A null screen changes nothing, so an unwired panel leaves the previous one showing. Otherwise
// the panel whose name matches is switched on and the rest off: opening the NFT list turns off the
// other five.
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

// Hides the object but keeps the current screen on record, which UnCollapsePanel relies on.
void VeyraViewController::CollapsePanel() { GetGameObject().SetActive(false); }

// The order of the tests matters. A selected NFT is checked before the chain, so a wallet on
// another chain with an NFT selected gets the selected-NFT panel and not the chain notice.
void VeyraViewController::UnCollapsePanel() {
    GetGameObject().SetActive(true);
    engine::GameObject* screen = nullptr;
    const VeyraHub& hub = Sdk().Hub();
    if (!hub.IsConnected()) {
        screen = _unCollapsedNotConnectedPanel.Get();
    } else if (HasSelectedNft()) {
        screen = _unCollapsedConnectedNftSelectedPanel.Get();
    } else if (hub.IsConnectedToPolygon()) {
        // The NFT count is not stored, so the current screen is the only trace of a count of zero.
        // If the no-NFT panel was showing at collapse it comes back; from any other screen the
        // panel without a selection opens.
        screen = IsCurrent(_unCollapsedConnectedHasNoNftPanel) ? _unCollapsedConnectedHasNoNftPanel.Get()
                                                               : _unCollapsedConnectedNoNftSelectedPanel.Get();
    } else {
        screen = _unCollapsedConnectedNotPolygonChainPanel.Get();
    }
    OpenPanel(screen);
}

void VeyraViewController::OnWalletConnectedToPolygon(std::string) {
    // Without a selected NFT nothing changes here; the count event picks the panel later. An open
    // list stays open, so connecting does not interrupt a choice.
    if (HasSelectedNft() && !IsCurrent(_nftsListPanel)) OpenPanel(_unCollapsedConnectedNftSelectedPanel.Get());
}

void VeyraViewController::OnWalletDisconnected(std::string) { OpenPanel(_unCollapsedNotConnectedPanel.Get()); }

void VeyraViewController::OnWalletConnectedToNotPolygon(std::string, int32_t) {
    OpenPanel(_unCollapsedConnectedNotPolygonChainPanel.Get());
}

// A count of 0 or less wins even over an open list. With a count of 3, an open list stays,
// otherwise a selected NFT opens its panel, and with no selection the panel that says so opens.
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
    // Instantiated without a parent, as the toast brings its own canvas. If the template or its
    // RewardBehaviour is missing, the reward is skipped without a message.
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

// Replaces only the vertical part of the offset and keeps the horizontal one. The height is set,
// not added, so lifts of 50 and then 80 give 80 and not 130.
void VeyraViewController::OnLiftVeyraUI(float bannerHeight) {
    if (!_parentContainer) return;
    engine::Vector2 offset = _parentContainer->OffsetMin();
    offset.y = bannerHeight;
    _parentContainer->SetOffsetMin(offset);
}

} // namespace VeyraSDK::Scripts::UI
