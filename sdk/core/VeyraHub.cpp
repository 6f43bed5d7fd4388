#include "sdk/core/VeyraHub.h"

#include "sdk/core/InitSubscription.h"

namespace VeyraSDK::Scripts {

VeyraHub& VeyraHub::Shared() {
    static VeyraHub hub;
    return hub;
}

void VeyraHub::SubscribeToInit(std::function<void()> action) {
    RunNowOrOnInit(IsInitialized(), Initialized, std::move(action));
}

} // namespace VeyraSDK::Scripts
