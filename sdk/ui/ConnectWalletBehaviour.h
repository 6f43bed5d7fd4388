#pragma once
// The connect button: usable while the wallet client's bridge is ready and a supported wallet app is
// installed (or, on a desktop, the code road is open); a click disables it until the next client is prepared, then
// raises ConnectWalletClicked in its own SDK, which the orchestrator hears. While a press waits for the wallet's
// answer it stays unusable; a refusal makes it usable again. It reads its SDK's hub and keeps its subscriptions
// for its whole life. ConnectWalletClicked() is the facade over the current engine's SDK's. Frame loop.
#include "engine/core/Event.h"
#include "sdk/core/VeyraHub.h"
#include "sdk/ui/ButtonBehaviour.h"
#include "sdk/ui/Subscriptions.h"

namespace VeyraSDK::Scripts::UI {

class ConnectWalletBehaviour : public ButtonBehaviour {
public:
    static engine::Event<>& ConnectWalletClicked();

    void Awake() override;
    void OnDestroy() override;

protected:
    void OnClick() override;

private:
    void OnWalletPrepared();
    void OnSocketDisconnected();
    void OnConnectWaitEnded(ConnectWaitEnd end);
    bool CanConnect() const;

    Subscriptions _events;
};

} // namespace VeyraSDK::Scripts::UI
