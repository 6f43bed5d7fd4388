#pragma once
// The SDK's expanded panel: the last SDK controller the orchestrator initialises. It shows exactly one of
// six sub-panels, chosen from the wallet and NFT state, collapses and expands the panel, shows the popup
// layer while a popup is open and spawns the reward toast; the orchestrator hears the panel's connect and
// disconnect buttons itself. It follows the SDK of its engine (the hub, the wallet part's events, the panel's
// events), which outlives it. Frame loop.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/RectTransform.h"
#include "sdk/core/ControllerInterfaces.h"
#include "sdk/ui/IPop.h"
#include "sdk/ui/NftImagesView.h"
#include "sdk/ui/Subscriptions.h"
#include "sdk/ui/VeyraWidgetBase.h"

namespace VeyraSDK::Scripts {
class SdkRegistry;
class VeyraSdk;
} // namespace VeyraSDK::Scripts

namespace VeyraSDK::Scripts::UI {

class PopupBaseBehaviour;

class VeyraViewController : public engine::Component, public IViewController {
public:
    engine::Event<> Initialized;

    // The panel joins the SDK's object template beside the orchestrator (from the template
    // VeyraPanelContent registers) as its view controller, and the orchestrator listens to the panel's
    // connect, cancel and disconnect buttons and NFT selection, all of its own SDK. The remote switch is set
    // for the SDK whose object is made, before its widgets are.
    static void JoinSdk(SdkRegistry& registry, VeyraWidgetBase::RemoteSwitch remote = {});

    bool IsInitialized() const override { return _isInitialized; }
    void Init() override;
    void Dispose() override;
    void OnDestroy() override { Dispose(); }

    // Shows exactly the sub-panels named as the given one.
    void OpenPanel(engine::GameObject* screenToOpen);
    void CollapsePanel();
    void UnCollapsePanel();

    engine::GameObject* CurrentScreen() const { return _currentScreen.Get(); }
    NftImagesView* NftImages() const { return _nftImagesView.Get(); }

private:
    friend class VeyraPanelContent;
    void OnWalletConnectedToPolygon(std::string walletAddress);
    void OnWalletDisconnected(std::string walletAddress);
    void OnWalletConnectedToNotPolygon(std::string walletAddress, int32_t chainId);
    void OnWalletNftCountReceived(int nftCount);
    void OnRewardsForLevelReceived(std::string currentBalance, std::string earnedBalance);
    void OnNftSelectionPanelClicked();
    void OnPopupOpened(PopupBaseBehaviour* popup);
    void OnPopupClosed(PopupBaseBehaviour* popup);
    void OnChangeTopSideWidgetStatus(bool toggle);
    void OnLiftVeyraUI(float bannerHeight);
    void Subscribe();
    bool IsCurrent(const engine::Ref<engine::GameObject>& panel) const;
    bool HasSelectedNft() const;
    // Its engine's; the panel may be used before it is first shown (and woken).
    VeyraSdk& Sdk() const;

    std::string _rewardBehaviour; // the toast template
    engine::Ref<engine::RectTransform> _parentContainer;
    engine::Ref<engine::GameObject> _nftsListPanel;
    engine::Ref<engine::GameObject> _unCollapsedNotConnectedPanel;
    engine::Ref<engine::GameObject> _unCollapsedConnectedNoNftSelectedPanel;
    engine::Ref<engine::GameObject> _unCollapsedConnectedNotPolygonChainPanel;
    engine::Ref<engine::GameObject> _unCollapsedConnectedNftSelectedPanel;
    engine::Ref<engine::GameObject> _unCollapsedConnectedHasNoNftPanel;
    engine::Ref<engine::GameObject> _popupsContainer;
    engine::Ref<engine::GameObject> _topSideWidget;
    engine::Ref<NftImagesView> _nftImagesView;

    std::vector<IPop*> _popups;
    engine::Ref<engine::GameObject> _currentScreen;
    bool _isInitialized = false;
    Subscriptions _events;
};

} // namespace VeyraSDK::Scripts::UI
