/*
 * Builds the shapes a renderer can draw and manages its material slots. The slots live in one
 * vector, and _instanced records whether they already hold this renderer's own copies. Setting
 * shared materials clears the flag, and the next read through Materials or GetMaterial makes the
 * copies and sets it again.
 */
#include "engine/render/Renderer.h"

namespace engine {

RenderShape RenderShape::Sphere(float radius, const Vector3& center) {
    RenderShape s;
    s.kind = Kind::Sphere;
    s.radius = radius;
    s.center = center;
    return s;
}

RenderShape RenderShape::Box(const Vector3& size, const Vector3& center) {
    RenderShape s;
    s.kind = Kind::Box;
    s.size = size;
    s.center = center;
    return s;
}

RenderShape RenderShape::FromMesh(std::shared_ptr<const Mesh> mesh) {
    RenderShape s;
    s.kind = Kind::Mesh;
    s.mesh = std::move(mesh);
    return s;
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    _materials = std::move(materials);
    _instanced = false;
}

std::shared_ptr<Material> Renderer::SharedMaterial() const { return _materials.empty() ? nullptr : _materials[0]; }

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (_materials.empty()) {
        _materials.push_back(std::move(material));
    } else {
        _materials[0] = std::move(material);
    }
    _instanced = false;
}

const std::vector<std::shared_ptr<Material>>& Renderer::Materials() {
    if (!_instanced) {
        // Empty slots stay null, so slot numbers keep matching the sub-meshes they draw.
        for (auto& m : _materials) {
            if (m) {
                m = m->Instantiate();
            }
        }
        // Later reads return the same copies, so edits made through them persist.
        _instanced = true;
    }
    return _materials;
}

std::shared_ptr<Material> Renderer::GetMaterial() {
    // Going through Materials() means that asking for slot 0 copies the other slots too.
    const auto& m = Materials();
    return m.empty() ? nullptr : m[0];
}

void Renderer::SetMaterials(std::vector<std::shared_ptr<Material>> materials) {
    // Assigned copies are this renderer's own already.
    _materials = std::move(materials);
    _instanced = true;
}

} // namespace engine
