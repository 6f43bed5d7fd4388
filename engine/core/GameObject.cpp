/*
 * Keeps an object's place in the hierarchy and its components, and tells the Scene when its
 * effective activity changes. Parent and child links are plain pointers, while components are
 * owned here. SetActive and SetParent compare ActiveInHierarchy before and after the change and
 * call the Scene only if it differs; an object under construction is left asleep. Attach wakes a
 * new component under the same conditions.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string name) : _scene(scene), _name(std::move(name)), _transform(*this) {}

GameObject::~GameObject() = default;

Engine& GameObject::GetEngine() const { return _scene.GetEngine(); }

bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* o = this; o != nullptr; o = o->_parent) {
        if (!o->_activeSelf) {
            return false;
        }
    }
    // Only this object's own _gone is tested, not its ancestors'.
    return !_gone;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active || _gone) {
        return;
    }
    const bool was = ActiveInHierarchy();
    _activeSelf = active;
    const bool now = ActiveInHierarchy();
    if (_underConstruction || was == now) {
        return;
    }
    if (now) {
        _scene.Activate(*this);
    } else {
        _scene.Deactivate(*this);
    }
}

GameObject* GameObject::GetChild(int index) const {
    if (index < 0 || index >= static_cast<int>(_children.size())) {
        return nullptr;
    }
    return _children[static_cast<size_t>(index)];
}

// An object counts as a child of itself; SetParent relies on this to refuse an object as its own
// parent.
bool GameObject::IsChildOf(const GameObject& ancestor) const {
    for (const GameObject* o = this; o != nullptr; o = o->_parent) {
        if (o == &ancestor) {
            return true;
        }
    }
    return false;
}

GameObject& GameObject::Root() {
    GameObject* o = this;
    while (o->_parent != nullptr) {
        o = o->_parent;
    }
    return *o;
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    if (parent == _parent || _gone) {
        return;
    }
    if (parent != nullptr && (parent->_gone || parent->IsChildOf(*this))) {
        GetEngine().GetLog().Error("Cannot parent '" + _name + "' under its own descendant or a destroyed object");
        return;
    }
    const bool was = ActiveInHierarchy();
    // World values must be read while the old parent is still linked, as they depend on it.
    const Vector3 position = _transform.Position();
    const Quaternion rotation = _transform.Rotation();
    const Vector3 scale = _transform.LossyScale();

    if (_parent != nullptr) {
        auto& siblings = _parent->_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    _parent = parent;
    _transform.NoteParentChanged();
    if (parent != nullptr) {
        parent->_children.push_back(this);
        // Lost on gaining a parent, and detaching again does not restore it.
        _keepAcrossLoads = false;
    }
    if (worldPositionStays) {
        _transform.SetPosition(position);
        _transform.SetRotation(rotation);
        const Vector3 ps = parent != nullptr ? parent->GetTransform().LossyScale() : Vector3::One();
        // World scale 6 under a parent scaled 2 gives local 3. On an axis where the parent's scale
        // is near zero the world value is kept, avoiding a division by zero.
        auto div = [](float a, float b) { return std::fabs(b) < 1e-12f ? a : a / b; };
        _transform.SetLocalScale({div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)});
    }
    if (parent != nullptr && parent->_underConstruction && !_underConstruction) {
        // Joining an object that is still being built: wake up together with it.
        return;
    }
    const bool now = ActiveInHierarchy();
    if (_underConstruction || was == now) {
        return;
    }
    if (now) {
        _scene.Activate(*this);
    } else {
        _scene.Deactivate(*this);
    }
}

// Each name is matched against direct children only, and the first match is final: for "A/B", a
// second child called A is not tried if the first has no B. Inactive children are found as well.
// An empty path gives null.
GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* at = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (const GameObject* child : at->_children) {
            if (child->_name == part) {
                next = child;
                break;
            }
        }
        if (next == nullptr) {
            return nullptr;
        }
        at = next;
        if (slash == std::string_view::npos) {
            break;
        }
        path.remove_prefix(slash + 1);
    }
    return at == this ? nullptr : const_cast<GameObject*>(at);
}

int GameObject::SiblingIndex() const {
    if (_parent == nullptr) {
        return 0;
    }
    const auto& s = _parent->_children;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void GameObject::SetSiblingIndex(int index) {
    if (_parent == nullptr) {
        return;
    }
    auto& s = _parent->_children;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // The index applies to the list without this object: moving A to 1 in [A, B, C] gives [B, A,
    // C]. Clamping lets SetAsLastSibling pass a huge number.
    index = index < 0 ? 0 : (index > static_cast<int>(s.size()) ? static_cast<int>(s.size()) : index);
    s.insert(s.begin() + index, this);
}

std::vector<Component*> GameObject::AllComponents() const {
    std::vector<Component*> out;
    for (const auto& c : _components) {
        if (!c->_gone) {
            out.push_back(c.get());
        }
    }
    return out;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->_gameObject = this;
    _components.push_back(std::move(component));
    // The component is stored even so, which keeps the reference AddComponent returns valid.
    if (_gone) {
        // Attached to an object already destroyed: it never wakes.
        c->_gone = true;
        c->MarkDestroyed();
        return;
    }
    // Registered even when it can't wake yet.
    _scene.RegisterComponent(c);
    if (_underConstruction || !ActiveInHierarchy()) {
        return;
    }
    _scene.AwakeComponent(*c);
    // Read after Awake, so a component that disables itself there is not enabled here. A disabled
    // one still gets its Awake.
    if (c->_enabled) {
        _scene.EnableComponent(*c);
    }
}

} // namespace engine
