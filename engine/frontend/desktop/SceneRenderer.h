#pragma once

#include "engine/core/Vector3.h"
#include "engine/frontend/desktop/GlRenderer.h"
#include "engine/frontend/desktop/ParticleField.h"

#include <map>
#include <memory>
#include <vector>

namespace engine {
class Engine;
class Mesh;
} // namespace engine

namespace engine::desktop {

// Draws the 3D scene of an engine: every active renderer's shape in its materials' colours, soft
// ground shadows under round things, the particle effects, from the main camera.
class SceneRenderer {
public:
    bool Init(const GlApi* gl, std::string* error);
    void Shutdown();

    // width, height: the framebuffer; the camera's aspect follows it.
    void Draw(Engine& engine, int width, int height);
    // Moves the visible particles; called once per frame, also when drawing is off.
    void UpdateParticles(Engine& engine);

    // World point to window coordinates (pixels from the top left of a window of that size);
    // false when the point is behind the camera. Valid after Draw.
    bool WorldToWindow(const Vector3& world, float windowWidth, float windowHeight, float* x, float* y) const;
    const Mat4& ViewProjection() const { return _renderer.ViewProjection(); }
    // The camera's up axis in the world, from the last Draw.
    Vec3f CameraUp() const {
        const Mat4& v = _renderer.View();
        return {v.At(1, 0), v.At(1, 1), v.At(1, 2)};
    }
    size_t ParticleCount() const { return _particles.Count(); }
    size_t CachedMeshCount() const { return _meshes.size(); }

private:
    struct CachedMesh {
        std::weak_ptr<const Mesh> source;
        std::vector<GpuMesh> slots; // one per sub-mesh
        Vector3 min, max;           // bounds in the mesh's space
    };
    const CachedMesh* MeshFor(const std::shared_ptr<const Mesh>& mesh);
    void PruneMeshes();

    GlRenderer _renderer;
    ParticleField _particles;
    std::map<const Mesh*, CachedMesh> _meshes;
    std::vector<ParticleInstance> _scratch;
    std::vector<ParticleInstance> _blobs;
    int _frame = 0;
};

} // namespace engine::desktop
