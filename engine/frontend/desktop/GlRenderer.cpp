/*
 * Draws a frame with three GL programs: a full-screen sky gradient, lit meshes with fog, and soft
 * round quads for particles and ground blobs. Init compiles the programs and builds the quad
 * buffer and two built-in meshes; it must succeed before anything is drawn. In a frame, BeginFrame
 * clears and paints the sky, SetCamera stores the matrices and eye that later draws share, and the
 * light comes from _light. Opaque meshes belong before translucent meshes and quads, which test
 * depth but do not write it. Each draw sets its own depth and blend state.
 */
#include "engine/frontend/desktop/GlRenderer.h"

#include <cmath>
#include <cstddef>

namespace engine::desktop {

namespace {

// Locations 0 and 1 match the attributes Upload sets up. Normals have their own matrix because
// uModel would tilt them under uneven scaling; mat3 drops any translation. The world position is
// passed on since light, fog and pattern are worked out in world space.
const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat4 uNormalMatrix;
out vec3 vWorld;
out vec3 vNormal;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(uNormalMatrix) * aNormal;
    gl_Position = uViewProjection * world;
}
)";

// Ambient light blends by slope: n.y = 1 takes the sky colour, -1 the ground colour, 0 half of
// each. The checker is -0.5 at xz (1, 1) and 0.5 at (3, 1), so flat ground varies by 2.75 percent
// either way, and surfaces with n.y below 0.8 show none. Fog grows from uFogRange.x to full at
// uFogRange.y; the first must be the smaller, as GLSL leaves smoothstep undefined otherwise.
const char* kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
uniform vec4 uColour;
uniform vec3 uEye;
uniform vec3 uSunDirection;
uniform vec3 uSun;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uFog;
uniform vec2 uFogRange;
uniform float uPattern;
out vec4 oColour;
void main() {
    vec3 n = normalize(vNormal);
    vec3 toEye = uEye - vWorld;
    vec3 v = normalize(toEye);
    // Meshes of either winding are lit from the side the camera sees.
    if (dot(n, v) < 0.0) n = -n;
    vec3 l = normalize(-uSunDirection);
    float diffuse = max(dot(n, l), 0.0);
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    vec3 base = uColour.rgb;
    // Ground gets a faint checker of 2-unit squares: it shows speed and distance on a plain field.
    vec2 cell = floor(vWorld.xz * 0.5);
    float checker = mod(cell.x + cell.y, 2.0) - 0.5;
    base *= 1.0 + smoothstep(0.8, 0.95, n.y) * checker * 0.055 * uPattern;
    vec3 colour = base * (ambient * 0.62 + uSun * diffuse * 0.62);
    float shine = pow(max(dot(n, normalize(l + v)), 0.0), 40.0);
    colour += uSun * shine * 0.18;
    float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0);
    colour += (uSkyAmbient * 0.5 + base * 0.5) * rim * 0.22;
    float fog = smoothstep(uFogRange.x, uFogRange.y, length(toEye));
    oColour = vec4(mix(colour, uFog, fog), uColour.a);
}
)";

// Corners come from gl_VertexID, with no vertex data: 0 to 3 give (-1,-1), (1,-1), (-1,1), (1,1),
// the order a triangle strip needs. aCentre.w is the full side length, hence the 0.5: with unit
// axes, a size of 2 reaches 1 unit from the centre to each side.
const char* kQuadVertex = R"(#version 330 core
layout(location = 0) in vec4 aCentre;
layout(location = 1) in vec4 aColour;
uniform mat4 uViewProjection;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColour;
out vec3 vWorld;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1) * 2.0 - 1.0, float(gl_VertexID >> 1) * 2.0 - 1.0);
    vec3 world = aCentre.xyz + (uRight * corner.x + uUp * corner.y) * aCentre.w * 0.5;
    vCorner = corner;
    vColour = aColour;
    vWorld = world;
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// Makes the square round: r is 1 at the middle of a side and about 1.41 at a corner, where alpha
// is 0. Softness is the share of the radius that fades out, and must be above 0 to keep the
// smoothstep edges apart. Nearly invisible pixels are discarded.
const char* kQuadFragment = R"(#version 330 core
in vec2 vCorner;
in vec4 vColour;
in vec3 vWorld;
uniform float uSoftness;
uniform vec3 uEye;
uniform vec3 uFog;
uniform vec2 uFogRange;
out vec4 oColour;
void main() {
    float r = length(vCorner);
    float a = 1.0 - smoothstep(1.0 - uSoftness, 1.0, r);
    if (a <= 0.003) discard;
    float fog = smoothstep(uFogRange.x, uFogRange.y, length(uEye - vWorld));
    oColour = vec4(mix(vColour.rgb, uFog, fog), vColour.a * a);
}
)";

// Vertices 0, 1, 2 land at (-1,-1), (3,-1), (-1,3): one triangle that covers the whole screen and
// is clipped to it. vHeight is 0 at the bottom edge and 1 at the top edge.
const char* kSkyVertex = R"(#version 330 core
out float vHeight;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vHeight = p.y * 0.5 + 0.5;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Alpha is fixed at 1, so the alpha of either sky colour has no effect.
const char* kSkyFragment = R"(#version 330 core
in float vHeight;
uniform vec4 uTop;
uniform vec4 uBottom;
out vec4 oColour;
void main() {
    float t = smoothstep(0.0, 1.0, clamp(vHeight, 0.0, 1.0));
    oColour = vec4(mix(uBottom.rgb, uTop.rgb, t), 1.0);
}
)";

// Interleaved layout of the mesh vertex buffers. Upload takes stride and offsets from this struct,
// but tells GL that each member is three floats.
struct Vertex {
    Vec3f position;
    Vec3f normal;
};

// Vectors too short to divide by become straight up. This covers a zero sun direction and the zero
// cross product of a triangle without area.
Vec3f Normalized(Vec3f v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (l < 1e-8f) return {0, 1, 0};
    return {v.x / l, v.y / l, v.z / l};
}

} // namespace

// Deletes GL objects unless Shutdown already ran, so the context must still be current and the
// function table loaded.
GlRenderer::~GlRenderer() { Shutdown(); }

// Builds a program from two sources, or returns 0 with the driver's log in error. Each failing
// path deletes what was created up to there, so the caller has nothing to clean up.
GLuint GlRenderer::Compile(const char* vertex, const char* fragment, std::string* error) {
    const GlApi& gl = *_gl;
    auto stage = [&](GLenum type, const char* source) -> GLuint {
        GLuint shader = gl.CreateShader(type);
        gl.ShaderSource(shader, 1, &source, nullptr);
        gl.CompileShader(shader);
        GLint ok = 0;
        gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            // The size passed is 1023 and includes the terminator, so a longer log is cut to 1022
            // characters.
            gl.GetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
            if (error != nullptr) *error = std::string("shader: ") + log;
            gl.DeleteShader(shader);
            return 0;
        }
        return shader;
    };
    GLuint vs = stage(GL_VERTEX_SHADER, vertex);
    if (vs == 0) return 0;
    GLuint fs = stage(GL_FRAGMENT_SHADER, fragment);
    if (fs == 0) {
        gl.DeleteShader(vs);
        return 0;
    }
    GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vs);
    gl.AttachShader(program, fs);
    gl.LinkProgram(program);
    // Attached shaders are only marked for deletion here; GL frees them together with the program.
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint ok = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        gl.GetProgramInfoLog(program, sizeof(log) - 1, nullptr, log);
        if (error != nullptr) *error = std::string("program: ") + log;
        gl.DeleteProgram(program);
        return 0;
    }
    return program;
}

// Starting with Shutdown allows a second Init, for instance on a new context. The table behind gl
// is kept by pointer and must outlive the use of this renderer.
bool GlRenderer::Init(const GlApi* gl, std::string* error) {
    Shutdown();
    _gl = gl;
    _litProgram = Compile(kLitVertex, kLitFragment, error);
    // Each program is tried only if the one before it worked. That keeps the first error message,
    // and makes the test of _skyProgram below cover all three.
    _quadProgram = _litProgram ? Compile(kQuadVertex, kQuadFragment, error) : 0;
    _skyProgram = _quadProgram ? Compile(kSkyVertex, kSkyFragment, error) : 0;
    if (_skyProgram == 0) {
        Shutdown();
        return false;
    }
    const GlApi& g = *_gl;
    // A uniform the GLSL compiler removed as unused gives -1, and GL ignores values set at that
    // location.
    _lit.model = g.GetUniformLocation(_litProgram, "uModel");
    _lit.viewProjection = g.GetUniformLocation(_litProgram, "uViewProjection");
    _lit.normalMatrix = g.GetUniformLocation(_litProgram, "uNormalMatrix");
    _lit.colour = g.GetUniformLocation(_litProgram, "uColour");
    _lit.eye = g.GetUniformLocation(_litProgram, "uEye");
    _lit.sunDirection = g.GetUniformLocation(_litProgram, "uSunDirection");
    _lit.sun = g.GetUniformLocation(_litProgram, "uSun");
    _lit.skyAmbient = g.GetUniformLocation(_litProgram, "uSkyAmbient");
    _lit.groundAmbient = g.GetUniformLocation(_litProgram, "uGroundAmbient");
    _lit.fog = g.GetUniformLocation(_litProgram, "uFog");
    _lit.fogRange = g.GetUniformLocation(_litProgram, "uFogRange");
    _lit.pattern = g.GetUniformLocation(_litProgram, "uPattern");
    _quad.viewProjection = g.GetUniformLocation(_quadProgram, "uViewProjection");
    _quad.right = g.GetUniformLocation(_quadProgram, "uRight");
    _quad.up = g.GetUniformLocation(_quadProgram, "uUp");
    _quad.softness = g.GetUniformLocation(_quadProgram, "uSoftness");
    _quad.eye = g.GetUniformLocation(_quadProgram, "uEye");
    _quad.fog = g.GetUniformLocation(_quadProgram, "uFog");
    _quad.fogRange = g.GetUniformLocation(_quadProgram, "uFogRange");
    _sky.top = g.GetUniformLocation(_skyProgram, "uTop");
    _sky.bottom = g.GetUniformLocation(_skyProgram, "uBottom");

    // The core profile refuses to draw without a vertex array bound, even for the sky, which reads
    // no attributes.
    g.GenVertexArrays(1, &_emptyVao);
    g.GenVertexArrays(1, &_quadVao);
    g.GenBuffers(1, &_quadInstances);
    g.BindVertexArray(_quadVao);
    g.BindBuffer(GL_ARRAY_BUFFER, _quadInstances);
    g.EnableVertexAttribArray(0);
    // The four floats from position onward feed aCentre, whose w is the quad's size, so
    // ParticleInstance must keep these 16 bytes together.
    g.VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                          reinterpret_cast<void*>(offsetof(ParticleInstance, position)));
    // Advances once per instance, not per vertex; otherwise the four corners of a quad would read
    // four different particles.
    g.VertexAttribDivisor(0, 1);
    g.EnableVertexAttribArray(1);
    g.VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                          reinterpret_cast<void*>(offsetof(ParticleInstance, colour)));
    g.VertexAttribDivisor(1, 1);
    g.BindVertexArray(0);

    _sphere = Upload(MakeSphere(40, 20));
    _box = Upload(MakeBox());
    return true;
}

// The handles are zeroed and _gl is cleared last, so a second call does nothing. Meshes that
// callers got from Upload are not tracked here and have to be released earlier, because Release
// does nothing once _gl is null.
void GlRenderer::Shutdown() {
    if (_gl == nullptr) return;
    const GlApi& g = *_gl;
    Release(&_sphere);
    Release(&_box);
    if (_quadInstances) g.DeleteBuffers(1, &_quadInstances);
    if (_quadVao) g.DeleteVertexArrays(1, &_quadVao);
    if (_emptyVao) g.DeleteVertexArrays(1, &_emptyVao);
    if (_litProgram) g.DeleteProgram(_litProgram);
    if (_quadProgram) g.DeleteProgram(_quadProgram);
    if (_skyProgram) g.DeleteProgram(_skyProgram);
    _quadInstances = _quadVao = _emptyVao = _litProgram = _quadProgram = _skyProgram = 0;
    // A later Init makes a new buffer without storage; capacity 0 forces the first DrawQuads to
    // allocate it.
    _quadCapacity = 0;
    _gl = nullptr;
}

// Copies a mesh into GL buffers; the caller owns the result and hands it to Release. Without an
// initialised renderer, positions or a single valid triangle, the result is an empty mesh with vao
// 0, which DrawMesh skips.
GpuMesh GlRenderer::Upload(const MeshData& source) {
    GpuMesh mesh;
    if (_gl == nullptr || source.positions.empty() || source.indices.size() < 3) return mesh;
    // Normals are used only if there is one per position; otherwise they are rebuilt flat, with no
    // shared vertices.
    const MeshData data = source.normals.size() == source.positions.size() ? source : WithNormals(source);
    std::vector<Vertex> vertices(data.positions.size());
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i] = {data.positions[i], data.normals[i]};
    // Indices that point outside the vertex list are dropped with their triangle.
    std::vector<std::uint32_t> indices;
    indices.reserve(data.indices.size());
    // Leftover indices are ignored: 8 indices give the triangles at 0 and 3, and the last two are
    // dropped.
    for (size_t i = 0; i + 2 < data.indices.size(); i += 3) {
        const std::uint32_t a = data.indices[i], b = data.indices[i + 1], c = data.indices[i + 2];
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        indices.push_back(a);
        indices.push_back(b);
        indices.push_back(c);
    }
    if (indices.empty()) return mesh;
    const GlApi& g = *_gl;
    // GL objects are created only after the checks above, so the early returns leave nothing
    // behind.
    g.GenVertexArrays(1, &mesh.vao);
    g.GenBuffers(1, &mesh.vbo);
    g.GenBuffers(1, &mesh.ibo);
    g.BindVertexArray(mesh.vao);
    g.BindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
    g.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    g.EnableVertexAttribArray(0);
    g.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    g.EnableVertexAttribArray(1);
    g.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
    // The index buffer binding is stored in the vertex array, so it is made while mesh.vao is
    // bound. DrawMesh then needs to bind just the vertex array.
    g.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
    g.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    g.BindVertexArray(0);
    mesh.indexCount = static_cast<GLsizei>(indices.size());
    return mesh;
}

// The mesh is reset to empty, so releasing it twice or drawing it afterwards does nothing.
void GlRenderer::Release(GpuMesh* mesh) {
    if (_gl == nullptr || mesh == nullptr) return;
    if (mesh->ibo) _gl->DeleteBuffers(1, &mesh->ibo);
    if (mesh->vbo) _gl->DeleteBuffers(1, &mesh->vbo);
    if (mesh->vao) _gl->DeleteVertexArrays(1, &mesh->vao);
    *mesh = GpuMesh{};
}

void GlRenderer::BeginFrame(int width, int height, Rgba top, Rgba bottom) {
    if (_gl == nullptr) return;
    const GlApi& g = *_gl;
    g.Viewport(0, 0, width, height);
    g.ClearColor(bottom.r, bottom.g, bottom.b, 1);
    // Clearing obeys the depth mask; with writes off, last frame's depth would remain.
    g.DepthMask(GL_TRUE);
    g.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // With the test off, GL writes no depth either, so the sky leaves the cleared depth untouched
    // for the meshes.
    g.Disable(GL_DEPTH_TEST);
    g.Disable(GL_CULL_FACE);
    g.Disable(GL_BLEND);
    g.UseProgram(_skyProgram);
    const float t[4] = {top.r, top.g, top.b, top.a};
    const float b[4] = {bottom.r, bottom.g, bottom.b, bottom.a};
    g.Uniform4fv(_sky.top, 1, t);
    g.Uniform4fv(_sky.bottom, 1, b);
    g.BindVertexArray(_emptyVao);
    g.DrawArrays(GL_TRIANGLES, 0, 3);
    g.BindVertexArray(0);
}

// The product applies the view first, then the projection. The view is also kept alone because
// DrawParticles reads the camera axes from it. The eye must be the position the view was built
// from, as fog and highlights are measured from it.
void GlRenderer::SetCamera(const Mat4& view, const Mat4& projection, Vec3f eye) {
    _view = view;
    _projection = projection;
    _viewProjection = projection * view;
    _eye = eye;
}

// Alpha picks the path: up to 0.001 nothing is drawn, below 0.999 the mesh is blended, and from
// there on it is opaque. Blended meshes are not sorted here, so the caller draws them after the
// opaque ones, far to near.
void GlRenderer::DrawMesh(const GpuMesh& mesh, const Mat4& model, Rgba colour, bool groundPattern) {
    if (_gl == nullptr || mesh.vao == 0 || colour.a <= 0.001f) return;
    const GlApi& g = *_gl;
    g.Enable(GL_DEPTH_TEST);
    g.DepthFunc(GL_LEQUAL);
    g.Disable(GL_CULL_FACE);
    if (colour.a < 0.999f) {
        g.Enable(GL_BLEND);
        g.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // A translucent surface must not hide what is drawn behind it later.
        g.DepthMask(GL_FALSE);
    } else {
        g.Disable(GL_BLEND);
        g.DepthMask(GL_TRUE);
    }
    g.UseProgram(_litProgram);
    const Mat4 normal = model.NormalMatrix();
    // GL_FALSE means no transposing, so Mat4 must hold its values column by column.
    g.UniformMatrix4fv(_lit.model, 1, GL_FALSE, model.m);
    g.UniformMatrix4fv(_lit.viewProjection, 1, GL_FALSE, _viewProjection.m);
    g.UniformMatrix4fv(_lit.normalMatrix, 1, GL_FALSE, normal.m);
    const float c[4] = {colour.r, colour.g, colour.b, colour.a};
    g.Uniform4fv(_lit.colour, 1, c);
    const float eye[3] = {_eye.x, _eye.y, _eye.z};
    g.Uniform3fv(_lit.eye, 1, eye);
    // A zero direction becomes (0, 1, 0) here, which spares the shader from normalising a zero
    // vector. The vector points the way the light travels; the shader negates it.
    const Vec3f d = Normalized(_light.sunDirection);
    const float sunDir[3] = {d.x, d.y, d.z};
    g.Uniform3fv(_lit.sunDirection, 1, sunDir);
    const float sun[3] = {_light.sun.r, _light.sun.g, _light.sun.b};
    g.Uniform3fv(_lit.sun, 1, sun);
    const float sky[3] = {_light.skyAmbient.r, _light.skyAmbient.g, _light.skyAmbient.b};
    g.Uniform3fv(_lit.skyAmbient, 1, sky);
    const float ground[3] = {_light.groundAmbient.r, _light.groundAmbient.g, _light.groundAmbient.b};
    g.Uniform3fv(_lit.groundAmbient, 1, ground);
    const float fog[3] = {_light.fog.r, _light.fog.g, _light.fog.b};
    g.Uniform3fv(_lit.fog, 1, fog);
    const float range[2] = {_light.fogStart, _light.fogEnd};
    g.Uniform2fv(_lit.fogRange, 1, range);
    g.Uniform1f(_lit.pattern, groundPattern ? 1.0f : 0.0f);
    g.BindVertexArray(mesh.vao);
    g.DrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
    g.BindVertexArray(0);
    g.DepthMask(GL_TRUE);
}

// Draws all quads in one instanced call, spanned by the given world axes. They are hidden by
// nearer meshes but write no depth, so they do not cut holes into each other. With additive
// blending their order does not matter; otherwise they mix in list order.
void GlRenderer::DrawQuads(const std::vector<ParticleInstance>& quads, Vec3f right, Vec3f up, bool additive,
                           float softness) {
    if (_gl == nullptr || quads.empty()) return;
    const GlApi& g = *_gl;
    g.BindBuffer(GL_ARRAY_BUFFER, _quadInstances);
    const size_t bytes = quads.size() * sizeof(ParticleInstance);
    if (bytes > _quadCapacity) {
        // Reserves double to avoid a new allocation each time the count grows a little: a need of
        // 1000 bytes reserves 2000, and storage is replaced again only above 2000. The buffer
        // keeps its name, so the attributes set in Init stay valid.
        _quadCapacity = bytes * 2;
        g.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_quadCapacity), nullptr, GL_STREAM_DRAW);
    }
    g.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), quads.data());
    g.Enable(GL_DEPTH_TEST);
    g.DepthFunc(GL_LEQUAL);
    g.DepthMask(GL_FALSE);
    g.Disable(GL_CULL_FACE);
    g.Enable(GL_BLEND);
    if (additive) {
        g.BlendFunc(GL_SRC_ALPHA, GL_ONE);
    } else {
        g.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    g.UseProgram(_quadProgram);
    g.UniformMatrix4fv(_quad.viewProjection, 1, GL_FALSE, _viewProjection.m);
    const float r[3] = {right.x, right.y, right.z};
    const float u[3] = {up.x, up.y, up.z};
    g.Uniform3fv(_quad.right, 1, r);
    g.Uniform3fv(_quad.up, 1, u);
    g.Uniform1f(_quad.softness, softness);
    const float eye[3] = {_eye.x, _eye.y, _eye.z};
    g.Uniform3fv(_quad.eye, 1, eye);
    const float fog[3] = {_light.fog.r, _light.fog.g, _light.fog.b};
    g.Uniform3fv(_quad.fog, 1, fog);
    const float range[2] = {_light.fogStart, _light.fogEnd};
    g.Uniform2fv(_quad.fogRange, 1, range);
    g.BindVertexArray(_quadVao);
    g.DrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(quads.size()));
    g.BindVertexArray(0);
    g.DepthMask(GL_TRUE);
    g.Disable(GL_BLEND);
}

// Taking the axes from the view makes the quads face the camera. They are used as they are, so a
// view matrix with scaling would change particle sizes too.
void GlRenderer::DrawParticles(const std::vector<ParticleInstance>& particles, bool additive) {
    // Camera right and up are the first two rows of the view matrix.
    const Vec3f right{_view.At(0, 0), _view.At(0, 1), _view.At(0, 2)};
    const Vec3f up{_view.At(1, 0), _view.At(1, 1), _view.At(1, 2)};
    // A softness of 0.55 keeps the inner 0.45 of the radius solid.
    DrawQuads(particles, right, up, additive, 0.55f);
}

// World x and z as axes lay the quads flat, whatever the camera does. With a softness of 0.8 the
// fade starts at 0.2 of the radius.
void GlRenderer::DrawGroundBlobs(const std::vector<ParticleInstance>& blobs) {
    DrawQuads(blobs, Vec3f{1, 0, 0}, Vec3f{0, 0, 1}, false, 0.8f);
}

// Builds rows of vertices from the top pole (phi 0) to the bottom one (phi pi). Each row has
// slices + 1 vertices, the last repeating the first to close the ring. With 40 slices and 20
// stacks this makes 41 * 21 = 861 vertices and 4800 indices. At the poles one triangle of each
// cell has no area and draws nothing.
MeshData GlRenderer::MakeSphere(int slices, int stacks) {
    MeshData mesh;
    const float pi = 3.14159265358979f;
    for (int i = 0; i <= stacks; ++i) {
        const float v = static_cast<float>(i) / stacks;
        const float phi = v * pi;
        for (int j = 0; j <= slices; ++j) {
            const float u = static_cast<float>(j) / slices;
            const float theta = u * 2 * pi;
            const Vec3f n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            mesh.normals.push_back(n);
            mesh.positions.push_back({n.x * 0.5f, n.y * 0.5f, n.z * 0.5f}); // unit diameter
        }
    }
    for (int i = 0; i < stacks; ++i) {
        for (int j = 0; j < slices; ++j) {
            // b lies directly below a in the next row. With 40 slices, cell i = 1, j = 2 has a =
            // 43 and b = 84, giving the triangles 43, 84, 44 and 44, 84, 85.
            const std::uint32_t a = i * (slices + 1) + j, b = a + slices + 1;
            mesh.indices.insert(mesh.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    }
    return mesh;
}

// Builds a cube of side 1 around the origin. Faces share no vertices, so each keeps its own flat
// normal: 24 vertices and 36 indices.
MeshData GlRenderer::MakeBox() {
    MeshData mesh;
    const Vec3f normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3f& n : normals) {
        // Two axes spanning the face.
        const Vec3f a = std::fabs(n.y) > 0.5f ? Vec3f{1, 0, 0} : Vec3f{0, 1, 0};
        // Cross product of n and a: n = (1, 0, 0) with a = (0, 1, 0) gives b = (0, 0, 1).
        const Vec3f b{n.y * a.z - n.z * a.y, n.z * a.x - n.x * a.z, n.x * a.y - n.y * a.x};
        const std::uint32_t base = static_cast<std::uint32_t>(mesh.positions.size());
        for (int k = 0; k < 4; ++k) {
            // k = 0 to 3 walks around the face through (-,-), (+,-), (+,+), (-,+) along a and b,
            // counter-clockwise seen from outside. The two triangles below rely on that order.
            const float sa = (k == 1 || k == 2) ? 0.5f : -0.5f;
            const float sb = (k >= 2) ? 0.5f : -0.5f;
            mesh.positions.push_back(
                {n.x * 0.5f + a.x * sa + b.x * sb, n.y * 0.5f + a.y * sa + b.y * sb, n.z * 0.5f + a.z * sa + b.z * sb});
            mesh.normals.push_back(n);
        }
        mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return mesh;
}

// Vertices are no longer shared afterwards: a cube of 8 positions and 12 triangles comes out with
// 36 vertices. Any normals in the input are ignored.
MeshData GlRenderer::WithNormals(const MeshData& mesh) {
    // Faceted look: every triangle gets its own three vertices with the face normal.
    MeshData out;
    const size_t count = mesh.positions.size();
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const std::uint32_t ia = mesh.indices[i], ib = mesh.indices[i + 1], ic = mesh.indices[i + 2];
        // Checked here as well as in Upload, because the positions are read through these indices
        // right away.
        if (ia >= count || ib >= count || ic >= count) continue;
        const Vec3f a = mesh.positions[ia], b = mesh.positions[ib], c = mesh.positions[ic];
        const Vec3f e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
        // The normal points to the side from which a, b, c run counter-clockwise. Input of the
        // other winding is still lit, since the lit shader turns normals towards the camera.
        const Vec3f n = Normalized({e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x});
        const std::uint32_t base = static_cast<std::uint32_t>(out.positions.size());
        out.positions.insert(out.positions.end(), {a, b, c});
        out.normals.insert(out.normals.end(), {n, n, n});
        out.indices.insert(out.indices.end(), {base, base + 1, base + 2});
    }
    return out;
}

} // namespace engine::desktop
