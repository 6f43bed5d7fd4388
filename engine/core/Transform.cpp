/*
 * Stores position, rotation and scale relative to the parent and works out world values by
 * recursing up the parent chain. World setters convert their input into the parent's space, then
 * go through the local setters, which take a fresh stamp from the scene. A changed WorldVersion
 * therefore tells that the transform or one of its ancestors was written.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {

// A scale axis near zero has no inverse, so that coordinate becomes 0 instead of infinity or NaN.
float SafeDiv(float a, float b) { return std::fabs(b) < 1e-12f ? 0.0f : a / b; }

} // namespace

Transform* Transform::Parent() const {
    GameObject* p = _owner.Parent();
    return p != nullptr ? &p->GetTransform() : nullptr;
}

void Transform::SetLocalPosition(const Vector3& p) {
    _localPosition = p;
    _version = _owner.GetScene().NextTransformStamp();
}

void Transform::SetLocalRotation(const Quaternion& q) {
    _localRotation = q.Normalized();
    _version = _owner.GetScene().NextTransformStamp();
}

void Transform::SetLocalScale(const Vector3& s) {
    _localScale = s;
    _version = _owner.GetScene().NextTransformStamp();
}

// With own stamp 5, moving from a parent stamped 9 to a root would drop WorldVersion to 5; the
// fresh stamp keeps it rising.
void Transform::NoteParentChanged() { _version = _owner.GetScene().NextTransformStamp(); }

uint64_t Transform::WorldVersion() const {
    uint64_t v = _version;
    for (const GameObject* p = _owner.Parent(); p != nullptr; p = p->Parent()) {
        v = std::max(v, p->GetTransform()._version);
    }
    return v;
}

Vector3 Transform::Position() const {
    const Transform* parent = Parent();
    return parent != nullptr ? parent->TransformPoint(_localPosition) : _localPosition;
}

void Transform::SetPosition(const Vector3& p) {
    const Transform* parent = Parent();
    SetLocalPosition(parent != nullptr ? parent->InverseTransformPoint(p) : p);
}

Quaternion Transform::Rotation() const {
    const Transform* parent = Parent();
    return parent != nullptr ? parent->Rotation() * _localRotation : _localRotation;
}

void Transform::SetRotation(const Quaternion& q) {
    const Transform* parent = Parent();
    // Solves parent * local = q for local, so the parent's inverse must stand on the left.
    SetLocalRotation(parent != nullptr ? parent->Rotation().Inverse() * q : q);
}

// Multiplies axis by axis and ignores rotation, so it is only approximate for a rotated child
// under a non-uniformly scaled parent.
Vector3 Transform::LossyScale() const {
    const Transform* parent = Parent();
    return parent != nullptr ? Vector3::Scale(parent->LossyScale(), _localScale) : _localScale;
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

void Transform::SetForward(const Vector3& direction) {
    // A zero direction gives no heading, so the rotation stays as it was.
    if (direction.Normalized().SqrMagnitude() == 0.0f) {
        return;
    }
    SetRotation(Quaternion::LookRotation(direction, Up()));
}

void Transform::LookAt(const Vector3& target, const Vector3& up) {
    const Vector3 d = target - Position();
    if (d.Normalized().SqrMagnitude() == 0.0f) {
        return;
    }
    SetRotation(Quaternion::LookRotation(d, up));
}

void Transform::Translate(const Vector3& delta, Space relativeTo) {
    if (relativeTo == Space::Self) {
        SetPosition(Position() + TransformDirection(delta));
    } else {
        SetPosition(Position() + delta);
    }
}

void Transform::Rotate(const Vector3& eulerDegrees, Space relativeTo) {
    const Quaternion r = Quaternion::Euler(eulerDegrees);
    if (relativeTo == Space::Self) {
        // Multiplying on the right turns about the object's own axes, on the left about the
        // world's.
        SetLocalRotation(_localRotation * r);
    } else {
        SetRotation(r * Rotation());
    }
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
    const Quaternion r = Quaternion::AngleAxis(degrees, axis);
    // Turning 180 degrees about Y around (1,0,0) takes (3,0,0) through offsets (2,0,0) and
    // (-2,0,0) to (-1,0,0).
    SetPosition(point + r * (Position() - point));
    SetRotation(r * Rotation());
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    const Vector3 p = _localRotation * Vector3::Scale(_localScale, local) + _localPosition;
    const Transform* parent = Parent();
    return parent != nullptr ? parent->TransformPoint(p) : p;
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    const Transform* parent = Parent();
    const Vector3 inParent = parent != nullptr ? parent->InverseTransformPoint(world) : world;
    // Undoes TransformPoint in reverse order: offset, rotation, scale. With position 1, scale 2
    // and no rotation, 3 maps to 7 and back as (7 - 1) / 2.
    const Vector3 v = _localRotation.Inverse() * (inParent - _localPosition);
    return {SafeDiv(v.x, _localScale.x), SafeDiv(v.y, _localScale.y), SafeDiv(v.z, _localScale.z)};
}

Vector3 Transform::TransformVector(const Vector3& local) const {
    const Vector3 v = _localRotation * Vector3::Scale(_localScale, local);
    const Transform* parent = Parent();
    return parent != nullptr ? parent->TransformVector(v) : v;
}

} // namespace engine
