#pragma once
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace VeyraSDK::Scripts {

// The first live instance survives scene loads; any later one removes its own object.
class KeepAcrossScenesBehaviour : public engine::Component {
public:
    void Awake() override;
    static KeepAcrossScenesBehaviour* Instance() { return _instance.Get(); }

private:
    static inline engine::Ref<KeepAcrossScenesBehaviour> _instance;
};

} // namespace VeyraSDK::Scripts
