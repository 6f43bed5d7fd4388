/*
 * Draws one frame of the 3D scene through GlRenderer. Draw sets the background gradient, the light
 * and the camera, walks the enabled renderers by shape and gathers ground shadows on the way, then
 * draws those shadows and the particles over the meshes. Geometry is uploaded on first use by
 * MeshFor and stays in a cache from which PruneMeshes drops dead meshes. Draw does nothing until
 * the renderer is ready, particles move in UpdateParticles apart from drawing, and WorldToWindow
 * uses the camera set by the last Draw.
 */
#include "engine/frontend/desktop/SceneRenderer.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace engine::desktop {

namespace {

Vec3f V(const Vector3& v) { return {v.x, v.y, v.z}; }
Rgba C(const Color& c) { return {c.r, c.g, c.b, c.a}; }

Mat4 ObjectMatrix(const Transform& t) {
    const Quaternion q = t.Rotation();
    const float rotation[4] = {q.x, q.y, q.z, q.w};
    return Mat4::Trs(V(t.Position()), rotation, V(t.LossyScale()));
}

Rgba Mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// What the animator's state looks like on a round character: a hop for a win, a squash while
// charging. Only the picture moves; the body stays where physics has it.
Mat4 AnimatedPose(const Animator& animator, float halfHeight) {
    const std::string& state = animator.CurrentState();
    const float t = animator.StateTime();
    const Vector3 at = animator.GetTransform().Position();
    if (state == "Win") {
        // The absolute sine gives one bounce after another from the ground; with a halfHeight of
        // 0.5 a hop peaks at 0.55.
        const float hop = std::fabs(std::sin(t * 5.5f)) * halfHeight * 1.1f;
        return Mat4::Translation({0, hop, 0});
    }
    if (state == "Charge") {
        // The squash grows for 0.6 seconds and then holds: at 0.3 seconds k is 0.5, the height
        // factor 0.92 and the width factor 1.04.
        const float k = std::min(1.0f, t / 0.6f);
        const float sy = 1.0f - 0.16f * k, sxz = 1.0f + 0.08f * k;
        // Squash about the point under the character, so it stays on the ground.
        const Vec3f foot{at.x, at.y - halfHeight, at.z};
        return Mat4::Translation(foot) * Mat4::Scale({sxz, sy, sxz}) * Mat4::Translation({-foot.x, -foot.y, -foot.z});
    }
    return Mat4::Identity();
}

} // namespace

bool SceneRenderer::Init(const GlApi* gl, std::string* error) { return _renderer.Init(gl, error); }

void SceneRenderer::Shutdown() {
    // The GPU meshes are released through _renderer, so this has to come before its own shutdown.
    for (auto& [key, cached] : _meshes) {
        for (GpuMesh& m : cached.slots)
            _renderer.Release(&m);
    }
    _meshes.clear();
    _renderer.Shutdown();
}

// Finds or uploads the GPU copy of a mesh; null for a null mesh. The cache is keyed by address but
// holds only a weak reference, so it does not keep a mesh alive.
const SceneRenderer::CachedMesh* SceneRenderer::MeshFor(const std::shared_ptr<const Mesh>& mesh) {
    if (!mesh) return nullptr;
    auto it = _meshes.find(mesh.get());
    if (it != _meshes.end()) {
        // A new mesh can get the address of a destroyed one. The weak reference tells them apart,
        // and a stale entry is released and rebuilt.
        if (it->second.source.lock() == mesh) return &it->second;
        for (GpuMesh& m : it->second.slots)
            _renderer.Release(&m);
        _meshes.erase(it);
    }
    CachedMesh cached;
    cached.source = mesh;
    mesh->Bounds(cached.min, cached.max);
    std::vector<Mesh::SubMesh> ranges = mesh->subMeshes;
    // A mesh without sub-meshes is drawn as one slot over all its indices.
    if (ranges.empty()) ranges.push_back({0, static_cast<uint32_t>(mesh->indices.size())});
    MeshData data;
    data.positions.reserve(mesh->vertices.size());
    for (const Vector3& v : mesh->vertices)
        data.positions.push_back(V(v));
    // Normals go along only when there is one for each vertex; otherwise the upload gets none.
    if (mesh->normals.size() == mesh->vertices.size()) {
        for (const Vector3& n : mesh->normals)
            data.normals.push_back(V(n));
    }
    for (const Mesh::SubMesh& range : ranges) {
        MeshData slot;
        // Each slot takes the full vertex list, so the sub-mesh's indices stay right without being
        // renumbered.
        slot.positions = data.positions;
        slot.normals = data.normals;
        // The range is cut to the indices that exist: with 30 indices, a range of 12 from 24
        // becomes 24 to 30.
        const size_t first = std::min<size_t>(range.firstIndex, mesh->indices.size());
        const size_t last = std::min<size_t>(first + range.indexCount, mesh->indices.size());
        slot.indices.assign(mesh->indices.begin() + first, mesh->indices.begin() + last);
        cached.slots.push_back(_renderer.Upload(slot));
    }
    // Map nodes do not move, so this pointer stays good through later inserts, until its own entry
    // is erased.
    return &_meshes.emplace(mesh.get(), std::move(cached)).first->second;
}

void SceneRenderer::PruneMeshes() {
    for (auto it = _meshes.begin(); it != _meshes.end();) {
        if (it->second.source.expired()) {
            for (GpuMesh& m : it->second.slots)
                _renderer.Release(&m);
            it = _meshes.erase(it);
        } else {
            ++it;
        }
    }
}

void SceneRenderer::UpdateParticles(Engine& engine) {
    float gravity = 9.81f;
    // Gravity points down along negative y, so the sign is turned to give the particles a positive
    // pull.
    if (PhysicsWorld* physics = engine.FindModule<PhysicsWorld>()) gravity = -physics->Gravity().y;
    _particles.Update(engine.GetScene().FindObjectsOfType<ParticleSystem>(), engine.GetTime().DeltaTime(), gravity);
}

void SceneRenderer::Draw(Engine& engine, int width, int height) {
    if (!_renderer.IsReady() || width <= 0 || height <= 0) return;
    Scene& scene = engine.GetScene();
    // Pruned once in 120 drawn frames, before this frame takes any pointer into the cache.
    if (++_frame % 120 == 0) PruneMeshes();

    Camera* camera = Camera::Main(scene);
    Color background = camera != nullptr ? camera->BackgroundColor() : Color(0.45f, 0.7f, 0.95f, 1);
    const Rgba bg = C(background);
    const Rgba top = Mix(bg, Rgba{0.10f, 0.22f, 0.55f, 1}, 0.35f);
    const Rgba bottom = Mix(bg, Rgba{1, 1, 1, 1}, 0.45f);
    _renderer.BeginFrame(width, height, top, bottom);

    LightSettings light;
    light.fog = Mix(bg, Rgba{1, 1, 1, 1}, 0.3f);
    for (Light* l : scene.FindObjectsOfType<Light>()) {
        // The first enabled directional light is the sun and later ones are ignored; without one,
        // the defaults of LightSettings stay.
        if (!l->Enabled() || l->GetKind() != Light::Kind::Directional) continue;
        light.sunDirection = V(l->GetTransform().Forward());
        const Color c = l->GetColor() * std::clamp(l->Intensity(), 0.0f, 2.0f);
        light.sun = {c.r, c.g, c.b, 1};
        break;
    }
    _renderer.SetLight(light);

    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    if (camera != nullptr) {
        const Transform& t = camera->GetTransform();
        const Vector3 eye = t.Position();
        const Vector3 target = eye + t.Forward();
        const Mat4 view = Mat4::LookAt(V(eye), V(target), V(t.Up()));
        const float fov = std::clamp(camera->FieldOfView(), 1.0f, 170.0f) * 3.14159265f / 180.0f;
        const float nearClip = std::max(0.01f, camera->NearClip());
        // Keeps the far plane at least one unit beyond the near one, so the projection never
        // divides by a zero depth range.
        const float farClip = std::max(nearClip + 1.0f, camera->FarClip());
        _renderer.SetCamera(view, Mat4::Perspective(fov, aspect, nearClip, farClip), V(eye));
        // Fog follows the far plane, hence the second SetLight: a far clip of 100 gives fog from
        // 50 to 100, one of 1000 gives 60 to 200.
        light.fogStart = std::min(farClip * 0.5f, 60.0f);
        light.fogEnd = std::min(farClip, 200.0f);
        _renderer.SetLight(light);
    } else {
        // Without a main camera the scene is seen from a fixed point above and behind the origin.
        _renderer.SetCamera(Mat4::LookAt({0, 12, -14}, {0, 0, 0}, {0, 1, 0}),
                            Mat4::Perspective(1.0f, aspect, 0.3f, 500), {0, 12, -14});
    }

    PhysicsWorld* physics = engine.FindModule<PhysicsWorld>();
    _blobs.clear();
    // A soft shadow on the ground under small things (characters, tufts); big ones carry their own.
    auto blobUnder = [&](const Renderer& r, const Vector3& centre, float halfHeight, float radius) {
        // The radius limit of 1.5 leaves out wide things, and without physics there is no ground
        // to find.
        if (physics == nullptr || !r.CastShadows() || radius > 1.5f || radius <= 0) return;
        // From the centre: a ray that starts inside its own (convex) collider does not hit it, and the
        // bottom of a resting thing is exactly on the ground.
        RaycastHit hit;
        if (!physics->Raycast(centre, Vector3(0, -1, 0), hit, 25.0f, ~0, false)) return;
        // Full strength while resting, gone 10 units up: with halfHeight 0.5 and a hit at 5.5,
        // fade is 0.5, so the blob has half its opacity and 0.8 of its full size.
        const float fade = 1.0f - std::clamp((hit.distance - halfHeight) / 10.0f, 0.0f, 1.0f);
        if (fade <= 0.02f) return;
        // Lifted slightly so that the blob does not lie in the same plane as the ground.
        _blobs.push_back({{hit.point.x, hit.point.y + 0.03f, hit.point.z},
                          radius * 3.2f * (0.6f + 0.4f * fade),
                          {0.05f, 0.07f, 0.12f, 0.5f * fade}});
    };
    for (Renderer* r : scene.FindObjectsOfType<Renderer>()) {
        if (!r->Enabled()) continue;
        const RenderShape& shape = r->Shape();
        const auto& materials = r->SharedMaterials();
        auto colourOf = [&](size_t slot) -> Rgba {
            if (slot < materials.size() && materials[slot]) return C(materials[slot]->GetColor());
            // Grey stands in only when the renderer has no materials at all; a missing one among
            // others gives a colour with zero alpha.
            return materials.empty() ? Rgba{0.8f, 0.8f, 0.8f, 1} : Rgba{0, 0, 0, 0};
        };
        const Transform& t = r->GetTransform();
        Mat4 object = ObjectMatrix(t);
        const Vector3 scale = t.LossyScale();
        if (const Animator* animator = r->GetComponent<Animator>(); animator != nullptr && animator->Enabled()) {
            // The pose goes on the left, so it acts in world space after the object's own
            // placement, and a hop goes straight up however the object is turned.
            object = AnimatedPose(*animator, std::fabs(scale.y) * 0.5f) * object;
        }
        const float maxScale = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
        switch (shape.kind) {
        case RenderShape::Kind::Sphere: {
            const float d = shape.radius * 2;
            const Mat4 model = object * Mat4::Translation(V(shape.center)) * Mat4::Scale({d, d, d});
            _renderer.DrawMesh(_renderer.Sphere(), model, colourOf(0));
            const float radius = shape.radius * maxScale;
            blobUnder(*r, t.TransformPoint(shape.center), radius, radius);
            break;
        }
        case RenderShape::Kind::Box: {
            const Mat4 model = object * Mat4::Translation(V(shape.center)) * Mat4::Scale(V(shape.size));
            _renderer.DrawMesh(_renderer.Box(), model, colourOf(0));
            blobUnder(*r, t.TransformPoint(shape.center), shape.size.y * 0.5f * std::fabs(scale.y),
                      std::max(shape.size.x * std::fabs(scale.x), shape.size.z * std::fabs(scale.z)) * 0.45f);
            break;
        }
        case RenderShape::Kind::Mesh: {
            const CachedMesh* cached = MeshFor(shape.mesh);
            if (cached == nullptr) break;
            const Vector3 size = cached->max - cached->min;
            // Judged by the scaled width: a mesh 4 units wide at scale 2 counts as 8 and is drawn
            // as ground.
            const bool ground = std::max(size.x * std::fabs(scale.x), size.z * std::fabs(scale.z)) > 6.0f;
            for (size_t i = 0; i < cached->slots.size(); ++i) {
                _renderer.DrawMesh(cached->slots[i], object, colourOf(i), ground);
            }
            blobUnder(*r, t.TransformPoint((cached->min + cached->max) * 0.5f), size.y * 0.5f * std::fabs(scale.y),
                      std::max(size.x * std::fabs(scale.x), size.z * std::fabs(scale.z)) * 0.5f);
            break;
        }
        case RenderShape::Kind::None:
            break;
        }
    }
    // Blobs wait until the loop has drawn the meshes, so they blend over ground that is already
    // there.
    _renderer.DrawGroundBlobs(_blobs);
    // Both particle passes share _scratch, so the glow must be drawn before Collect fills it
    // again.
    _particles.CollectGlow(&_scratch);
    _renderer.DrawParticles(_scratch, true);
    _particles.Collect(&_scratch);
    _renderer.DrawParticles(_scratch, false);
}

// Maps the -1 to 1 range of the projection to pixels and turns y over: nx 0 lands at half the
// width, ny 1 at the top edge. The outputs are left untouched on failure.
bool SceneRenderer::WorldToWindow(const Vector3& world, float w, float h, float* x, float* y) const {
    float nx = 0, ny = 0, nz = 0;
    if (!_renderer.ViewProjection().Project(V(world), &nx, &ny, &nz)) return false;
    *x = (nx * 0.5f + 0.5f) * w;
    *y = (0.5f - ny * 0.5f) * h;
    return true;
}

} // namespace engine::desktop
