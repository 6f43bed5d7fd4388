#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Collision.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class Collider;
class Engine;
class GameObject;
class Scene;
class Transform;

// Behaviour attached to a GameObject. Override the notifications you need; the engine calls
// them in this order within a frame:
//   Start (once, before the object's first frame tick)
//   for each physics step: FixedUpdate, the simulation, then OnCollisionEnter/Exit, OnTriggerEnter/Exit
//   Update, routines waiting for the next frame / seconds / a condition, LateUpdate,
//   drawing, routines waiting for the end of the frame, then pending destroys.
// Awake and OnEnable come at once when a component joins an active object (after a whole
// template or scene has been built, when it is built from one). OnDisable and OnDestroy come
// when it leaves; after OnDestroy nothing more is delivered.
// A component's constructor runs before it is attached: use Awake for anything that needs its
// object.
class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& GetGameObject() const { return *_gameObject; }
    Transform& GetTransform() const;
    Engine& GetEngine() const;
    Scene& GetScene() const;
    const std::string& Name() const;
    const std::string& Tag() const;
    bool CompareTag(std::string_view tag) const;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;

    // Routines hosted by this component; they end with it.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();
    bool IsRoutineRunning(RoutineHandle handle) const;

    // Notifications.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnCollisionEnter(const Collision& collision) {}
    virtual void OnCollisionExit(const Collision& collision) {}
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Engine bookkeeping.
    bool HasAwoken() const { return _awoken; }
    bool HasStarted() const { return _started; }
    bool IsDestroyed() const { return !IsAlive(); }

private:
    friend class GameObject;
    friend class Scene;

    GameObject* _gameObject = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _enableSent = false;     // OnEnable delivered, OnDisable not yet
    bool _destroyPending = false; // Destroy called, takes effect at the end of the frame
    bool _gone = false;           // OnDestroy delivered (or never to be): no more notifications
    uint8_t _ticks = 0;           // which of the per-frame ticks this type overrides (TickMask)
};

// The per-frame ticks a component type overrides. The frame passes call only those: a tick left
// as the base's no-op costs nothing per frame. An override the mask cannot see (not accessible
// from here, or overloaded) counts as overridden.
enum : uint8_t { kTickFixed = 1, kTickUpdate = 2, kTickLate = 4 };

template <class T> constexpr uint8_t TickMask() {
    using Base = void (Component::*)();
    uint8_t mask = kTickFixed | kTickUpdate | kTickLate;
    if constexpr (requires { &T::FixedUpdate; }) {
        if (std::is_same_v<decltype(&T::FixedUpdate), Base>) mask &= ~kTickFixed;
    }
    if constexpr (requires { &T::Update; }) {
        if (std::is_same_v<decltype(&T::Update), Base>) mask &= ~kTickUpdate;
    }
    if constexpr (requires { &T::LateUpdate; }) {
        if (std::is_same_v<decltype(&T::LateUpdate), Base>) mask &= ~kTickLate;
    }
    return mask;
}

} // namespace engine
