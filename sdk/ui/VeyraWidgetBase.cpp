#include "sdk/ui/VeyraWidgetBase.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace VeyraSDK::Scripts::UI {

VeyraWidgetBase::RemoteSwitch& VeyraWidgetBase::Remote() {
    static RemoteSwitch remote;
    return remote;
}

void VeyraWidgetBase::Awake() {
    const RemoteSwitch& remote = Remote();
    if (remote.isDisposed && remote.isDisposed()) {
        GetScene().Destroy(&GetGameObject());
        return;
    }
    if (!remote.subscribeToInit) return;
    // The widget may be gone by the time the remote values arrive.
    engine::Ref<engine::GameObject> self(GetGameObject());
    remote.subscribeToInit([self]() {
        const RemoteSwitch& r = Remote();
        if (self && r.isVeyraActive && !r.isVeyraActive()) self->GetScene().Destroy(self.Get());
    });
}

void VeyraWidgetBase::Open() { GetGameObject().SetActive(true); }

void VeyraWidgetBase::Close() { GetGameObject().SetActive(false); }

} // namespace VeyraSDK::Scripts::UI
