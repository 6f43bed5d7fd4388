#pragma once

namespace engine {

// A subsystem an Engine owns and drives (physics, services, ...). Created on first use with
// Engine::UseModule<T>(), destroyed after every scene object.
class EngineModule {
public:
    virtual ~EngineModule() = default;
    // After every component's FixedUpdate, once per physics step.
    virtual void PhysicsStep(float dt) {}
    // At the start of each frame, before any notification.
    virtual void BeginFrame() {}
    // At the very end of each frame, after pending destroys.
    virtual void EndFrame() {}
};

} // namespace engine
