#pragma once
// How a part's JoinSdk links the orchestrator to one of its events: each orchestrator subscribes to the event of
// its own engine's SDK, found when it subscribes and when it unsubscribes, so two engines' orchestrators never
// hear each other and a part replaced after joining (a later Configure) is the one heard.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "sdk/core/SdkRegistry.h"
#include "sdk/core/VeyraController.h"
#include "sdk/core/VeyraSdk.h"

namespace VeyraSDK::Scripts {

// eventOf(sdk) gives the event in that SDK.
template <class EventOf, class... A>
void LinkSdkEvent(SdkRegistry& registry, EventOf eventOf, void (VeyraController::*handler)(A...)) {
    auto of = [eventOf](VeyraController& c) -> engine::Event<A...>& { return eventOf(VeyraSdk::Of(c.GetEngine())); };
    registry.Link([of, handler](VeyraController& c) { of(c).Add(&c, handler); },
                  [of, handler](VeyraController& c) { of(c).Remove(&c, handler); });
}

// The event is a member of one of the SDK's parts (sdk.Part<P>()).
template <class P, class... A>
void LinkSdkEvent(SdkRegistry& registry, engine::Event<A...> P::*event, void (VeyraController::*handler)(A...)) {
    LinkSdkEvent(
        registry, [event](VeyraSdk& sdk) -> engine::Event<A...>& { return sdk.Part<P>().*event; }, handler);
}

} // namespace VeyraSDK::Scripts
