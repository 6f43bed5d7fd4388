/*
 * Holds the camera rig at a constant offset from its target by copying the target's position plus
 * that offset in LateUpdate, and measures the fireworks area from its renderer's shape.
 */
#include "game/GameCamera.h"

#include "engine/core/GameObject.h"
#include "engine/core/Mesh.h"
#include "engine/render/Renderer.h"

namespace game {

void GameCamera::StartFollowingObject(engine::GameObject* obj) {
    objectToFollow = obj;
    if (obj == nullptr) {
        return;
    }
    // A non-zero offset snaps the rig to the new target. A zero one is captured from the current
    // framing and reused by later follows: rig at (0, 10, -8) and target at (0, 1, 0) give (0, 9,
    // -8).
    if (offset != engine::Vector3::Zero()) {
        GetTransform().SetPosition(obj->GetTransform().Position() + offset);
    } else {
        offset = GetTransform().Position() - obj->GetTransform().Position();
    }
}

void GameCamera::StopFollowingObject() { objectToFollow = nullptr; }

engine::Vector3 GameCamera::GetFireworksArenaBounds() const {
    if (!fireworksArea) {
        return engine::Vector3::Zero();
    }
    const engine::Renderer* renderer = fireworksArea->GetComponent<engine::Renderer>();
    if (renderer == nullptr) {
        return engine::Vector3::Zero();
    }
    const engine::RenderShape& shape = renderer->Shape();
    switch (shape.kind) {
    case engine::RenderShape::Kind::Box:
        return shape.size;
    case engine::RenderShape::Kind::Sphere:
        // The sphere's bounding cube, with the diameter as its side: radius 2 gives (4, 4, 4).
        return engine::Vector3::One() * (shape.radius * 2);
    case engine::RenderShape::Kind::Mesh:
        if (shape.mesh) {
            engine::Vector3 min, max;
            shape.mesh->Bounds(min, max);
            return max - min;
        }
        return engine::Vector3::Zero();
    default:
        return engine::Vector3::Zero();
    }
}

void GameCamera::LateUpdate() {
    if (engine::GameObject* target = objectToFollow.Get()) {
        GetTransform().SetPosition(target->GetTransform().Position() + offset);
    }
}

} // namespace game
