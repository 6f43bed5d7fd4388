#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Mesh.h"
#include "engine/core/Vector3.h"
#include "engine/render/Material.h"

namespace engine {

// What a frontend draws for a renderer, in the object's local space (then its transform).
struct RenderShape {
    enum class Kind { None, Sphere, Box, Mesh };
    Kind kind = Kind::None;
    Vector3 center;
    float radius = 0.5f;              // Sphere
    Vector3 size = Vector3::One();    // Box: full edge lengths
    std::shared_ptr<const Mesh> mesh; // Mesh: material slot i draws sub-mesh i

    static RenderShape Sphere(float radius = 0.5f, const Vector3& center = {});
    static RenderShape Box(const Vector3& size = Vector3::One(), const Vector3& center = {});
    static RenderShape FromMesh(std::shared_ptr<const Mesh> mesh);
};

// Draws a shape with a list of material slots. Shared materials are the template's; reading
// Materials() gives this renderer its own copies (once), named "<name> (Instance)".
class Renderer : public Component {
public:
    const RenderShape& Shape() const { return _shape; }
    void SetShape(RenderShape shape) { _shape = std::move(shape); }

    const std::vector<std::shared_ptr<Material>>& SharedMaterials() const { return _materials; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    std::shared_ptr<Material> SharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> material);

    // This renderer's own copies: the first read replaces every slot by a copy.
    const std::vector<std::shared_ptr<Material>>& Materials();
    // Slot 0 of Materials(), or none when there are no slots.
    std::shared_ptr<Material> GetMaterial();
    void SetMaterials(std::vector<std::shared_ptr<Material>> materials);
    int MaterialCount() const { return static_cast<int>(_materials.size()); }

    bool CastShadows() const { return _castShadows; }
    void SetCastShadows(bool cast) { _castShadows = cast; }

private:
    RenderShape _shape;
    std::vector<std::shared_ptr<Material>> _materials;
    bool _instanced = false;
    bool _castShadows = true;
};

} // namespace engine
