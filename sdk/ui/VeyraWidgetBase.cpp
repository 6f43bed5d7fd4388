#include "sdk/ui/VeyraWidgetBase.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "sdk/core/VeyraSdk.h"

namespace VeyraSDK::Scripts::UI {

VeyraWidgetBase::RemoteSwitch& VeyraWidgetBase::Remote(VeyraSdk& sdk) { return sdk.Part<RemoteSwitch>(); }

void VeyraWidgetBase::Awake() {
    VeyraSdk& sdk = VeyraSdk::Of(GetEngine());
    const RemoteSwitch& remote = Remote(sdk);
    if (remote.isDisposed && remote.isDisposed(sdk)) {
        GetScene().Destroy(&GetGameObject());
        return;
    }
    if (!remote.subscribeToInit) return;
    // The widget may be gone by the time the remote values arrive; while it is not, its SDK is there too.
    engine::Ref<engine::GameObject> self(GetGameObject());
    VeyraSdk* owner = &sdk;
    remote.subscribeToInit(sdk, [self, owner]() {
        if (!self) return;
        const RemoteSwitch& r = Remote(*owner);
        if (r.isVeyraActive && !r.isVeyraActive(*owner)) self->GetScene().Destroy(self.Get());
    });
}

void VeyraWidgetBase::Open() { GetGameObject().SetActive(true); }

void VeyraWidgetBase::Close() { GetGameObject().SetActive(false); }

} // namespace VeyraSDK::Scripts::UI
