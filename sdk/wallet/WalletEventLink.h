#pragma once
// How a wallet controller's JoinSdk links the orchestrator to one of the wallet events: each orchestrator
// subscribes to its own engine's SDK's WalletEvents, so two engines' orchestrators never hear each other.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "sdk/core/SdkRegistry.h"
#include "sdk/core/VeyraController.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletEvents.h"

namespace VeyraSDK::Scripts {

template <class... A>
void LinkWalletEvent(SdkRegistry& registry, engine::Event<A...> WalletEvents::*event,
                     void (VeyraController::*handler)(A...)) {
    registry.Link(
        [event, handler](VeyraController& c) {
            (VeyraSdk::Of(c.GetEngine()).Part<WalletEvents>().*event).Add(&c, handler);
        },
        [event, handler](VeyraController& c) {
            (VeyraSdk::Of(c.GetEngine()).Part<WalletEvents>().*event).Remove(&c, handler);
        });
}

} // namespace VeyraSDK::Scripts
