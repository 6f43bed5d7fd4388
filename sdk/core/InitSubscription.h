#pragma once
#include <functional>

#include "engine/core/Event.h"

namespace VeyraSDK::Scripts {

// What every SubscribeToInit does: the action runs at once when its part is ready, otherwise when the part's
// Initialized event is raised. A null action is ignored.
inline void RunNowOrOnInit(bool ready, engine::Event<>& initialized, std::function<void()> action) {
    if (!action) return;
    if (ready) {
        action();
        return;
    }
    initialized.Add(std::move(action));
}

} // namespace VeyraSDK::Scripts
