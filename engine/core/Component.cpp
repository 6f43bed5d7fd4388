/*
 * Connects a component to its object, scene and engine, all reached through _gameObject, which is
 * null until GameObject::Attach sets it. The plain accessors dereference that pointer unchecked,
 * so they need an attached component, while the enabling and routine calls test it first. Enabling
 * goes through the Scene, routines through the engine's runner with this component as host.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

Transform& Component::GetTransform() const { return _gameObject->GetTransform(); }
Engine& Component::GetEngine() const { return _gameObject->GetEngine(); }
Scene& Component::GetScene() const { return _gameObject->GetScene(); }
const std::string& Component::Name() const { return _gameObject->Name(); }
const std::string& Component::Tag() const { return _gameObject->Tag(); }
bool Component::CompareTag(std::string_view tag) const { return _gameObject->CompareTag(tag); }

bool Component::IsActiveAndEnabled() const {
    return _enabled && !_gone && _gameObject != nullptr && _gameObject->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) {
        return;
    }
    // Stored before the checks below, so a component switched off in its constructor stays off:
    // Attach reads the flag later.
    _enabled = enabled;
    if (_gone || _gameObject == nullptr || _gameObject->UnderConstruction() || !_gameObject->ActiveInHierarchy()) {
        return;
    }
    Scene& scene = _gameObject->GetScene();
    if (enabled) {
        // Awake goes before enabling, the same order as in Attach.
        scene.AwakeComponent(*this);
        scene.EnableComponent(*this);
    } else {
        scene.DisableComponent(*this);
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (_gone || _gameObject == nullptr) {
        return {};
    }
    // Only the object's activity counts, not _enabled: a disabled component can still start
    // routines.
    if (!_gameObject->ActiveInHierarchy()) {
        GetEngine().GetLog().Warning("Routine couldn't be started because the game object '" + _gameObject->Name() +
                                     "' is inactive");
        return {};
    }
    return GetEngine().GetRoutines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    if (_gameObject != nullptr) {
        GetEngine().GetRoutines().Stop(handle);
    }
}

void Component::StopAllRoutines() {
    if (_gameObject != nullptr) {
        GetEngine().GetRoutines().StopAll(this);
    }
}

bool Component::IsRoutineRunning(RoutineHandle handle) const {
    return _gameObject != nullptr && GetEngine().GetRoutines().IsRunning(handle);
}

} // namespace engine
