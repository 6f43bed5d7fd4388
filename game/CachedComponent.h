#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace game {

// A component lookup asked every frame, answered from memory while the answer cannot have changed: a T found on
// the object itself stays the first T there for as long as it lives, since an object's components are only ever
// added after the ones it has. Anything else (none found, or one found on a child, where the hierarchy may change)
// is looked up again at the next call. Inactive objects count, as in GetComponentInChildren (true).
template <class T> class CachedComponent {
public:
    // The object's GetComponentInChildren<T> (true).
    T* InChildren(const engine::GameObject& object) {
        if (T* kept = Kept(object)) {
            return kept;
        }
        T* found = object.GetComponentInChildren<T>(true);
        Keep(object, found);
        return found;
    }
    // The object's GetComponent<T>.
    T* On(const engine::GameObject& object) {
        if (T* kept = Kept(object)) {
            return kept;
        }
        T* found = object.GetComponent<T>();
        Keep(object, found);
        return found;
    }

private:
    T* Kept(const engine::GameObject& object) const {
        T* kept = _kept.Get();
        return kept != nullptr && &kept->GetGameObject() == &object ? kept : nullptr;
    }
    void Keep(const engine::GameObject& object, T* found) {
        _kept = found != nullptr && &found->GetGameObject() == &object ? found : nullptr;
    }

    engine::Ref<T> _kept;
};

} // namespace game
