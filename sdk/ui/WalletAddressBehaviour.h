#pragma once
// A text showing the connected wallet's address in full; it keeps the last address after a disconnection.
// Frame loop.
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Text.h"
#include "sdk/ui/Subscriptions.h"

namespace VeyraSDK::Scripts::UI {

class WalletAddressBehaviour : public engine::Component {
public:
    void Awake() override;
    void OnDestroy() override { _events.Clear(); }

private:
    void OnWalletConnectedToPolygon(std::string walletAddress);

    engine::Ref<engine::Text> _walletAddressText;
    Subscriptions _events;
};

} // namespace VeyraSDK::Scripts::UI
