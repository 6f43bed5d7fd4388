#include "sdk/core/VeyraHub.h"

namespace VeyraSDK::Scripts {

VeyraHub& VeyraHub::Shared() {
    static VeyraHub hub;
    return hub;
}

void VeyraHub::SubscribeToInit(std::function<void()> action) {
    if (!action) return;
    if (IsInitialized()) {
        action();
        return;
    }
    Initialized.Add(std::move(action));
}

} // namespace VeyraSDK::Scripts
