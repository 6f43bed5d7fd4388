#pragma once
// The connect button's wait, in the panel: a line saying that a press waits for the wallet's answer and how the
// wait ended (no answer in time, a refusal), and a cancel button shown only while waiting, which ends the pending
// session so the next press starts afresh (CancelConnectClicked, raised in the button's own SDK; the static
// accessor is the facade over the current engine's SDK's). Both follow their SDK's hub and live as long as their
// objects. Frame loop.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "sdk/core/VeyraHub.h"
#include "sdk/ui/ButtonBehaviour.h"
#include "sdk/ui/Subscriptions.h"

namespace VeyraSDK::Scripts::UI {

class ConnectStatusBehaviour : public engine::Component {
public:
    static constexpr const char* WAITING = "Waiting for your wallet to answer...";
    static constexpr const char* TIMED_OUT = "Your wallet did not answer. Press connect to try again.";
    static constexpr const char* REFUSED = "Your wallet refused the connection. Press connect to try again.";

    void Awake() override;
    void OnDestroy() override { _events.Clear(); }

private:
    void Show(const char* text);
    void OnConnectWaiting() { Show(WAITING); }
    void OnConnectWaitEnded(ConnectWaitEnd end);

    engine::Ref<engine::Text> _text;
    Subscriptions _events;
};

class CancelConnectBehaviour : public ButtonBehaviour {
public:
    static engine::Event<>& CancelConnectClicked();

    void Awake() override;
    void OnDestroy() override;

protected:
    void OnClick() override;

private:
    void OnConnectWaiting() { GetGameObject().SetActive(true); }
    void OnConnectWaitEnded(ConnectWaitEnd) { GetGameObject().SetActive(false); }

    Subscriptions _events;
};

} // namespace VeyraSDK::Scripts::UI
