#pragma once

#include "engine/frontend/desktop/GlApi.h"
#include "engine/frontend/desktop/Mat4.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine::desktop {

struct Rgba {
    float r = 1, g = 1, b = 1, a = 1;
};

// Triangle mesh data as the renderer takes it: positions, normals (may be empty: computed flat) and
// indices in triples.
struct MeshData {
    std::vector<Vec3f> positions;
    std::vector<Vec3f> normals;
    std::vector<std::uint32_t> indices;
};

// A mesh uploaded to the GPU.
struct GpuMesh {
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ibo = 0;
    GLsizei indexCount = 0;
};

struct ParticleInstance {
    Vec3f position;
    float size = 1;
    Rgba colour;
};

struct LightSettings {
    Vec3f sunDirection{-0.35f, -0.85f, 0.4f}; // toward where the light goes
    Rgba sun{1.0f, 0.96f, 0.88f, 1};
    Rgba skyAmbient{0.62f, 0.70f, 0.86f, 1};
    Rgba groundAmbient{0.34f, 0.30f, 0.34f, 1};
    Rgba fog{0.55f, 0.78f, 0.95f, 1};
    float fogStart = 40;
    float fogEnd = 140;
};

// The OpenGL 3.3 drawing primitives: lit meshes, soft round particles, flat ground blobs and the
// sky gradient. Knows nothing of the scene; SceneRenderer feeds it.
class GlRenderer {
public:
    GlRenderer() = default;
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    bool Init(const GlApi* gl, std::string* error);
    void Shutdown();
    bool IsReady() const { return _gl != nullptr; }

    GpuMesh Upload(const MeshData& mesh);
    void Release(GpuMesh* mesh);
    const GpuMesh& Sphere() const { return _sphere; }
    const GpuMesh& Box() const { return _box; }

    // Clears to the sky gradient and sets the viewport.
    void BeginFrame(int width, int height, Rgba skyTop, Rgba skyBottom);
    void SetCamera(const Mat4& view, const Mat4& projection, Vec3f eye);
    void SetLight(const LightSettings& light) { _light = light; }
    // groundPattern: a faint checker on the upward faces (arena floors).
    void DrawMesh(const GpuMesh& mesh, const Mat4& model, Rgba colour, bool groundPattern = false);
    // Camera-facing soft discs.
    void DrawParticles(const std::vector<ParticleInstance>& particles, bool additive);
    // Soft dark discs lying flat on the ground (x-z plane).
    void DrawGroundBlobs(const std::vector<ParticleInstance>& blobs);

    const Mat4& View() const { return _view; }
    const Mat4& Projection() const { return _projection; }
    const Mat4& ViewProjection() const { return _viewProjection; }

    static MeshData MakeSphere(int slices, int stacks);
    static MeshData MakeBox();
    // Fills in flat per-face normals when the mesh has none (vertices are split per face).
    static MeshData WithNormals(const MeshData& mesh);

private:
    GLuint Compile(const char* vertex, const char* fragment, std::string* error);
    void DrawQuads(const std::vector<ParticleInstance>& quads, Vec3f right, Vec3f up, bool additive, float softness);

    const GlApi* _gl = nullptr;
    GLuint _litProgram = 0;
    GLuint _quadProgram = 0;
    GLuint _skyProgram = 0;
    GLuint _emptyVao = 0;
    GLuint _quadVao = 0;
    GLuint _quadInstances = 0;
    size_t _quadCapacity = 0;
    GpuMesh _sphere;
    GpuMesh _box;

    Mat4 _view;
    Mat4 _projection;
    Mat4 _viewProjection;
    Vec3f _eye;
    LightSettings _light;

    struct LitUniforms {
        GLint model = -1, viewProjection = -1, normalMatrix = -1, colour = -1, eye = -1;
        GLint sunDirection = -1, sun = -1, skyAmbient = -1, groundAmbient = -1, fog = -1, fogRange = -1;
        GLint pattern = -1;
    } _lit;
    struct QuadUniforms {
        GLint viewProjection = -1, right = -1, up = -1, softness = -1, eye = -1, fog = -1, fogRange = -1;
    } _quad;
    struct SkyUniforms {
        GLint top = -1, bottom = -1;
    } _sky;
};

} // namespace engine::desktop
