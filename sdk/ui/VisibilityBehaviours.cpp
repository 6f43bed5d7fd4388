#include "sdk/ui/VisibilityBehaviours.h"

#include "engine/core/GameObject.h"
#include "sdk/core/VeyraController.h"

namespace VeyraSDK::Scripts::UI {

namespace {

bool HasAddress() { return !VeyraController::WalletData().WalletAddress.empty(); }
bool HasSelection() { return !VeyraController::WalletData().SelectedNftData()->NftId.empty(); }

} // namespace

void ActivateUponWalletConnect::Awake() {
    _events.Add(VeyraController::WalletConnectedToPolygon(), this,
                &ActivateUponWalletConnect::OnWalletConnectedToPolygon);
    _events.Add(VeyraController::WalletDisconnected(), this, &ActivateUponWalletConnect::OnWalletDisconnected);
    if (!HasAddress()) GetGameObject().SetActive(false);
}

void ActivateUponWalletConnect::OnWalletConnectedToPolygon(std::string) { GetGameObject().SetActive(true); }
void ActivateUponWalletConnect::OnWalletDisconnected(std::string) { GetGameObject().SetActive(false); }

void DeactivateUponWalletConnect::Awake() {
    _events.Add(VeyraController::WalletConnectedToPolygon(), this,
                &DeactivateUponWalletConnect::OnWalletConnectedToPolygon);
    _events.Add(VeyraController::WalletDisconnected(), this, &DeactivateUponWalletConnect::OnWalletDisconnected);
    GetGameObject().SetActive(!HasAddress());
}

void DeactivateUponWalletConnect::OnWalletConnectedToPolygon(std::string) { GetGameObject().SetActive(false); }
void DeactivateUponWalletConnect::OnWalletDisconnected(std::string) { GetGameObject().SetActive(true); }

void ActivateUponNftSelection::Awake() {
    _events.Add(VeyraController::NftSelected(), this, &ActivateUponNftSelection::OnNftSelected);
    _events.Add(VeyraController::WalletDisconnected(), this, &ActivateUponNftSelection::OnWalletDisconnected);
    GetGameObject().SetActive(HasSelection());
}

void ActivateUponNftSelection::OnNftSelected(NftDataPtr) { GetGameObject().SetActive(true); }
void ActivateUponNftSelection::OnWalletDisconnected(std::string) { GetGameObject().SetActive(false); }

void DeactivateUponNftSelection::Awake() {
    _events.Add(VeyraController::NftSelected(), this, &DeactivateUponNftSelection::OnNftSelected);
    _events.Add(VeyraController::WalletDisconnected(), this, &DeactivateUponNftSelection::OnWalletDisconnected);
    GetGameObject().SetActive(!HasSelection());
}

void DeactivateUponNftSelection::OnNftSelected(NftDataPtr) { GetGameObject().SetActive(false); }
void DeactivateUponNftSelection::OnWalletDisconnected(std::string) { GetGameObject().SetActive(true); }

} // namespace VeyraSDK::Scripts::UI
