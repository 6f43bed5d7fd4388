/*
 * Subscribing defers to RunNowOrOnInit, given the current flag and the Initialized event.
 */
#include "sdk/core/VeyraHub.h"

#include "sdk/core/InitSubscription.h"

namespace VeyraSDK::Scripts {

void VeyraHub::SubscribeToInit(std::function<void()> action) {
    RunNowOrOnInit(IsInitialized(), Initialized, std::move(action));
}

} // namespace VeyraSDK::Scripts
