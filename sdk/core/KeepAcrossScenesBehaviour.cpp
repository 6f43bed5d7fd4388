/*
 * Awake decides by one static reference: whichever component wakes while it is empty claims it for
 * itself.
 */
#include "sdk/core/KeepAcrossScenesBehaviour.h"

#include "engine/core/Engine.h"

namespace VeyraSDK::Scripts {

void KeepAcrossScenesBehaviour::Awake() {
    if (!_instance) {
        _instance = engine::Ref<KeepAcrossScenesBehaviour>(this);
    } else {
        GetScene().Destroy(&GetGameObject());
    }
    GetScene().DontDestroyOnLoad(GetGameObject());
}

} // namespace VeyraSDK::Scripts
