#pragma once
// Objects of the panel that show or hide themselves as the wallet connects or an NFT is selected. A
// connection on another chain changes none of them. Each follows its own SDK's wallet. Frame loop.
#include <string>

#include "engine/core/Component.h"
#include "sdk/core/NftData.h"
#include "sdk/ui/Subscriptions.h"

namespace VeyraSDK::Scripts::UI {

// Hidden at creation while no wallet address is known; shown on a Polygon connection, hidden on disconnection.
class ActivateUponWalletConnect : public engine::Component {
public:
    void Awake() override;
    void OnDestroy() override { _events.Clear(); }

private:
    void OnWalletConnectedToPolygon(std::string walletAddress);
    void OnWalletDisconnected(std::string walletAddress);

    Subscriptions _events;
};

// Shown exactly while no wallet address is known.
class DeactivateUponWalletConnect : public engine::Component {
public:
    void Awake() override;
    void OnDestroy() override { _events.Clear(); }

private:
    void OnWalletConnectedToPolygon(std::string walletAddress);
    void OnWalletDisconnected(std::string walletAddress);

    Subscriptions _events;
};

// Shown while an NFT is selected; hidden on disconnection.
class ActivateUponNftSelection : public engine::Component {
public:
    void Awake() override;
    void OnDestroy() override { _events.Clear(); }

private:
    void OnNftSelected(NftDataPtr nftData);
    void OnWalletDisconnected(std::string walletAddress);

    Subscriptions _events;
};

// Shown while no NFT is selected; hidden on selection, shown again on disconnection.
class DeactivateUponNftSelection : public engine::Component {
public:
    void Awake() override;
    void OnDestroy() override { _events.Clear(); }

private:
    void OnNftSelected(NftDataPtr nftData);
    void OnWalletDisconnected(std::string walletAddress);

    Subscriptions _events;
};

} // namespace VeyraSDK::Scripts::UI
