/*
 * Four components that switch their own object on or off from the hub's wallet data and events. In
 * Awake each subscribes to its hub and then sets the starting state from the data already there,
 * since a connection or selection made earlier raises no new event for it. After that the handlers
 * alone change the state. The subscriptions last until OnDestroy rather than until the object is
 * hidden, which is what lets a hidden object show itself again.
 */
#include "sdk/ui/VisibilityBehaviours.h"

#include "engine/core/GameObject.h"
#include "sdk/core/VeyraSdk.h"

namespace VeyraSDK::Scripts::UI {

namespace {

bool HasAddress(const VeyraHub& hub) { return !hub.WalletData().WalletAddress.empty(); }
// An empty NftId means that nothing is selected. SelectedNftData() is dereferenced unchecked, so
// the hub must hold a data object even then.
bool HasSelection(const VeyraHub& hub) { return !hub.WalletData().SelectedNftData()->NftId.empty(); }

} // namespace

void ActivateUponWalletConnect::Awake() {
    VeyraHub& hub = VeyraSdk::Of(GetEngine()).Hub();
    _events.Add(hub.WalletConnectedToPolygon, this, &ActivateUponWalletConnect::OnWalletConnectedToPolygon);
    _events.Add(hub.WalletDisconnected, this, &ActivateUponWalletConnect::OnWalletDisconnected);
    // Only hides: with an address known, the object keeps whatever active state it was created
    // with, unlike the other three, which set it both ways.
    if (!HasAddress(hub)) GetGameObject().SetActive(false);
}

void ActivateUponWalletConnect::OnWalletConnectedToPolygon(std::string) { GetGameObject().SetActive(true); }
void ActivateUponWalletConnect::OnWalletDisconnected(std::string) { GetGameObject().SetActive(false); }

void DeactivateUponWalletConnect::Awake() {
    VeyraHub& hub = VeyraSdk::Of(GetEngine()).Hub();
    _events.Add(hub.WalletConnectedToPolygon, this, &DeactivateUponWalletConnect::OnWalletConnectedToPolygon);
    _events.Add(hub.WalletDisconnected, this, &DeactivateUponWalletConnect::OnWalletDisconnected);
    GetGameObject().SetActive(!HasAddress(hub));
}

void DeactivateUponWalletConnect::OnWalletConnectedToPolygon(std::string) { GetGameObject().SetActive(false); }
void DeactivateUponWalletConnect::OnWalletDisconnected(std::string) { GetGameObject().SetActive(true); }

void ActivateUponNftSelection::Awake() {
    VeyraHub& hub = VeyraSdk::Of(GetEngine()).Hub();
    _events.Add(hub.NftSelected, this, &ActivateUponNftSelection::OnNftSelected);
    // A disconnection counts as losing the selection. The handler hides the object without reading
    // the hub again, so it does not matter whether the hub has cleared its selected NFT by then.
    _events.Add(hub.WalletDisconnected, this, &ActivateUponNftSelection::OnWalletDisconnected);
    GetGameObject().SetActive(HasSelection(hub));
}

void ActivateUponNftSelection::OnNftSelected(NftDataPtr) { GetGameObject().SetActive(true); }
void ActivateUponNftSelection::OnWalletDisconnected(std::string) { GetGameObject().SetActive(false); }

void DeactivateUponNftSelection::Awake() {
    VeyraHub& hub = VeyraSdk::Of(GetEngine()).Hub();
    _events.Add(hub.NftSelected, this, &DeactivateUponNftSelection::OnNftSelected);
    _events.Add(hub.WalletDisconnected, this, &DeactivateUponNftSelection::OnWalletDisconnected);
    GetGameObject().SetActive(!HasSelection(hub));
}

void DeactivateUponNftSelection::OnNftSelected(NftDataPtr) { GetGameObject().SetActive(false); }
void DeactivateUponNftSelection::OnWalletDisconnected(std::string) { GetGameObject().SetActive(true); }

} // namespace VeyraSDK::Scripts::UI
