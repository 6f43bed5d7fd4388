#include "game/GameContent.h"

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Mesh.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/services/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/Advertising.h"
#include "game/Analytics.h"
#include "game/Arena.h"
#include "game/Destructor.h"
#include "game/Enemy.h"
#include "game/Fader.h"
#include "game/Game.h"
#include "game/GameCamera.h"
#include "game/GameUI.h"
#include "game/Player.h"
#include "game/PlayerUI.h"
#include "game/UIPulse.h"

namespace game {

using engine::Color;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
using nlohmann::json;

namespace {

using MaterialPtr = std::shared_ptr<engine::Material>;
using SpritePtr = std::shared_ptr<engine::Sprite>;

Color ColorOf(const json& value) {
    if (!value.is_array() || value.size() < 3) {
        throw std::runtime_error("a colour is an array of 3 or 4 numbers");
    }
    return Color(value.at(0).get<float>(), value.at(1).get<float>(), value.at(2).get<float>(),
                 value.size() > 3 ? value.at(3).get<float>() : 1.0f);
}

Vector3 VectorOf(const json& value) {
    if (!value.is_array() || value.size() != 3) {
        throw std::runtime_error("a vector is an array of 3 numbers");
    }
    return Vector3(value.at(0).get<float>(), value.at(1).get<float>(), value.at(2).get<float>());
}

SpritePtr PlainSprite(const std::string& name, const Color& colour) {
    auto texture = std::make_shared<engine::Texture>(name, 4, 4);
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 16; ++i) {
        pixels.push_back(static_cast<uint8_t>(engine::Mathf::Clamp01(colour.r) * 255));
        pixels.push_back(static_cast<uint8_t>(engine::Mathf::Clamp01(colour.g) * 255));
        pixels.push_back(static_cast<uint8_t>(engine::Mathf::Clamp01(colour.b) * 255));
        pixels.push_back(static_cast<uint8_t>(engine::Mathf::Clamp01(colour.a) * 255));
    }
    texture->SetPixels(4, 4, std::move(pixels));
    return engine::Sprite::Create(texture, name);
}

// A flag picture of stripes, 24 x 16 pixels; rows go bottom to top.
SpritePtr FlagSprite(const json& record) {
    const std::string name = record.at("name").get<std::string>();
    const bool horizontal = record.value("stripes", std::string("horizontal")) == "horizontal";
    std::vector<Color> colours;
    for (const json& c : record.at("colours")) {
        colours.push_back(ColorOf(c));
    }
    if (colours.empty()) {
        throw std::runtime_error("flag " + name + " has no colours");
    }
    const int w = 24, h = 16;
    std::vector<uint8_t> pixels;
    pixels.reserve(w * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int n = static_cast<int>(colours.size());
            // Horizontal stripes are listed top to bottom.
            const int stripe = horizontal ? (h - 1 - y) * n / h : x * n / w;
            const Color& c = colours[stripe];
            pixels.push_back(static_cast<uint8_t>(engine::Mathf::Clamp01(c.r) * 255));
            pixels.push_back(static_cast<uint8_t>(engine::Mathf::Clamp01(c.g) * 255));
            pixels.push_back(static_cast<uint8_t>(engine::Mathf::Clamp01(c.b) * 255));
            pixels.push_back(static_cast<uint8_t>(engine::Mathf::Clamp01(c.a) * 255));
        }
    }
    auto texture = std::make_shared<engine::Texture>(name, w, h);
    texture->SetPixels(w, h, std::move(pixels));
    return engine::Sprite::Create(texture, name);
}

// The character's ball split into four material slots: 0 feet band, 1 body, 2 face, 3 armour cap.
std::shared_ptr<engine::Mesh> CharacterMesh(float radius) {
    std::shared_ptr<engine::Mesh> sphere = engine::Mesh::Sphere(radius, 20, 14);
    std::vector<uint32_t> slots[4];
    for (size_t i = 0; i + 2 < sphere->indices.size(); i += 3) {
        const Vector3 c = (sphere->vertices[sphere->indices[i]] + sphere->vertices[sphere->indices[i + 1]] +
                           sphere->vertices[sphere->indices[i + 2]]) /
                          3.0f;
        int slot = 1;
        if (c.y > radius * 0.45f) {
            slot = 3;
        } else if (c.y < -radius * 0.6f) {
            slot = 0;
        } else if (c.z > radius * 0.55f && std::fabs(c.x) < radius * 0.5f && c.y > -radius * 0.1f) {
            slot = 2;
        }
        slots[slot].insert(slots[slot].end(), sphere->indices.begin() + i, sphere->indices.begin() + i + 3);
    }
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = "Character";
    mesh->vertices = sphere->vertices;
    mesh->normals = sphere->normals;
    mesh->uv = sphere->uv;
    for (const std::vector<uint32_t>& slot : slots) {
        engine::Mesh::SubMesh sub;
        sub.firstIndex = static_cast<uint32_t>(mesh->indices.size());
        sub.indexCount = static_cast<uint32_t>(slot.size());
        mesh->indices.insert(mesh->indices.end(), slot.begin(), slot.end());
        mesh->subMeshes.push_back(sub);
    }
    return mesh;
}

// One arena map: rows of cells, far side first. '#' ground, 'S' ground with a spawn point, 'H' a hole,
// 'G' a gap in the edge, anything else open air.
struct ArenaMap {
    std::string name;
    float cellSize = 1;
    float thickness = 2;
    std::vector<std::string> rows;
    std::vector<std::pair<float, float>> grass;
    std::vector<Vector3> islands; // x, z, size

    int Rows() const { return static_cast<int>(rows.size()); }
    int Columns() const {
        size_t n = 0;
        for (const std::string& r : rows) {
            n = std::max(n, r.size());
        }
        return static_cast<int>(n);
    }
    char At(int r, int c) const {
        if (r < 0 || r >= Rows() || c < 0 || c >= static_cast<int>(rows[r].size())) {
            return '.';
        }
        return rows[r][c];
    }
    static bool Ground(char cell) { return cell == '#' || cell == 'S'; }
    Vector3 CellCentre(int r, int c) const {
        return Vector3((c - (Columns() - 1) * 0.5f) * cellSize, 0, ((Rows() - 1) * 0.5f - r) * cellSize);
    }
};

ArenaMap ParseArena(const json& data) {
    ArenaMap map;
    map.name = data.at("name").get<std::string>();
    map.cellSize = data.value("cellSize", 1.0f);
    map.thickness = data.value("thickness", 2.0f);
    for (const json& row : data.at("map")) {
        map.rows.push_back(row.get<std::string>());
    }
    if (map.rows.empty() || map.cellSize <= 0) {
        throw std::runtime_error("arena " + map.name + " has no cells");
    }
    for (const json& g : data.value("grass", json::array())) {
        map.grass.emplace_back(g.at(0).get<float>(), g.at(1).get<float>());
    }
    for (const json& i : data.value("islands", json::array())) {
        map.islands.push_back(VectorOf(i));
    }
    return map;
}

void AddQuad(engine::Mesh& mesh, std::vector<uint32_t>& indices, const Vector3& a, const Vector3& b, const Vector3& c,
             const Vector3& d, const Vector3& normal) {
    const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
    for (const Vector3& v : {a, b, c, d}) {
        mesh.vertices.push_back(v);
        mesh.normals.push_back(normal);
    }
    // Clockwise seen from the normal's side, as a left-handed engine draws front faces.
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) {
        indices.push_back(base + i);
    }
}

// The island: a grass top (slot 0) over cliff sides (slot 1) wherever ground meets air or a hole. The
// collider takes the top alone: a character is either on it or falling, and the cliffs' convex edges
// would only bump balls rolling close to a hole.
std::shared_ptr<engine::Mesh> IslandMesh(const ArenaMap& map, bool withCliffs) {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = map.name + " Island";
    std::vector<uint32_t> top, sides;
    const float h = map.cellSize * 0.5f;
    const float depth = -map.thickness;
    for (int r = 0; r < map.Rows(); ++r) {
        for (int c = 0; c < map.Columns(); ++c) {
            if (!ArenaMap::Ground(map.At(r, c))) {
                continue;
            }
            const Vector3 o = map.CellCentre(r, c);
            AddQuad(*mesh, top, o + Vector3(-h, 0, -h), o + Vector3(-h, 0, h), o + Vector3(h, 0, h),
                    o + Vector3(h, 0, -h), Vector3::Up());
            struct Side {
                int dr, dc;
                Vector3 n;
            };
            const Side around[] = {{-1, 0, Vector3::Forward()},
                                   {1, 0, Vector3::Back()},
                                   {0, -1, Vector3::Left()},
                                   {0, 1, Vector3::Right()}};
            for (const Side& s : around) {
                if (!withCliffs || ArenaMap::Ground(map.At(r + s.dr, c + s.dc))) {
                    continue;
                }
                const Vector3 centre = o + s.n * h;
                const Vector3 along = Vector3::Cross(Vector3::Up(), s.n) * h;
                AddQuad(*mesh, sides, centre - along, centre - along + Vector3(0, depth, 0),
                        centre + along + Vector3(0, depth, 0), centre + along, s.n);
            }
        }
    }
    engine::Mesh::SubMesh grass{0, static_cast<uint32_t>(top.size())};
    engine::Mesh::SubMesh cliff{static_cast<uint32_t>(top.size()), static_cast<uint32_t>(sides.size())};
    mesh->indices = top;
    mesh->indices.insert(mesh->indices.end(), sides.begin(), sides.end());
    mesh->subMeshes = {grass, cliff};
    if (!withCliffs) {
        mesh->name = map.name + " Ground";
        mesh->subMeshes = {grass};
    }
    return mesh;
}

// Everything the templates are built from, loaded once.
struct Content {
    json game, character, ui;
    std::vector<ArenaMap> arenas;
    std::vector<std::shared_ptr<engine::Mesh>> islandMeshes;
    std::vector<std::shared_ptr<engine::Mesh>> groundMeshes;
    std::vector<SpritePtr> flags;
    SpritePtr playerFlag;
    MaterialPtr grass, cliff;
    MaterialPtr characterSlots[4];
    std::shared_ptr<engine::Mesh> characterMesh;
    SpritePtr slotLoaded, slotEmpty, victoryBanner, defeatBanner, plain;
    GameContent::Options options;
    std::vector<std::string> arenaTemplates;
    std::vector<std::string> fireworkTemplates;

    Color UiColour(const char* key) const { return ColorOf(ui.at("colours").at(key)); }
};

json Load(const engine::Resources& resources, const std::string& path) {
    std::string error;
    std::optional<json> data = resources.LoadData(path, &error);
    if (!data) {
        throw std::runtime_error("data asset " + path + ": " + error);
    }
    return *data;
}

// UI building blocks: every UI object has a RectTransform.
engine::RectTransform& Rect(GameObject& object, Vector2 anchorMin, Vector2 anchorMax, Vector2 position, Vector2 size,
                            Vector2 pivot = {0.5f, 0.5f}) {
    engine::RectTransform& rect = object.AddComponent<engine::RectTransform>();
    rect.SetAnchors(anchorMin, anchorMax);
    rect.SetPivot(pivot);
    rect.SetAnchoredPosition(position);
    rect.SetSizeDelta(size);
    return rect;
}

GameObject& UiObject(engine::Scene& scene, const std::string& name, GameObject& parent, Vector2 anchorMin,
                     Vector2 anchorMax, Vector2 position, Vector2 size) {
    GameObject& object = scene.CreateObject(name, &parent);
    Rect(object, anchorMin, anchorMax, position, size);
    return object;
}

// A centred anchor point.
GameObject& UiAt(engine::Scene& scene, const std::string& name, GameObject& parent, Vector2 anchor, Vector2 position,
                 Vector2 size) {
    return UiObject(scene, name, parent, anchor, anchor, position, size);
}

engine::Text& AddText(GameObject& object, const std::string& text, int fontSize, const Color& colour,
                      engine::FontStyle style = engine::FontStyle::Normal) {
    engine::Text& label = object.AddComponent<engine::Text>();
    label.SetText(text);
    label.SetFontSize(fontSize);
    label.SetColor(colour);
    label.SetFontStyle(style);
    label.SetRaycastTarget(false);
    return label;
}

engine::Image& AddImage(GameObject& object, const SpritePtr& sprite, const Color& colour) {
    engine::Image& image = object.AddComponent<engine::Image>();
    image.SetSprite(sprite);
    image.SetColor(colour);
    return image;
}

engine::Button& TextButton(engine::Scene& scene, const Content& content, const std::string& name, GameObject& parent,
                           Vector2 anchor, Vector2 position, Vector2 size, const std::string& caption, int fontSize) {
    GameObject& object = UiAt(scene, name, parent, anchor, position, size);
    AddImage(object, content.plain, content.UiColour("button"));
    engine::Button& button = object.AddComponent<engine::Button>();
    GameObject& label = UiObject(scene, name + "Text", object, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    AddText(label, caption, fontSize, content.UiColour("buttonText"), engine::FontStyle::Bold);
    return button;
}

engine::ParticleSystem& Particles(GameObject& root, const Color& colour, float size, float speed, float lifetime,
                                  float rate, int burst, float duration, bool loop, float gravity = 0) {
    engine::ParticleSystem& ps = root.AddComponent<engine::ParticleSystem>();
    engine::ParticleDescription& d = ps.EditDescription();
    d.startColor = colour;
    d.startSize = size;
    d.startSpeed = speed;
    d.startLifetime = lifetime;
    d.emissionRate = rate;
    d.burstCount = burst;
    d.gravity = gravity;
    ps.SetDuration(duration);
    ps.SetLoop(loop);
    ps.SetPlayOnAwake(true);
    return ps;
}

void RegisterEffects(engine::Engine& engine, std::shared_ptr<Content> content) {
    engine::Templates& templates = engine.GetTemplates();
    templates.Register("FX/Footprints", [](GameObject& root) {
        Particles(root, Color(0.85f, 0.8f, 0.7f, 0.8f), 0.12f, 0.4f, 0.6f, 14, 0, 1, true);
    });
    templates.Register("FX/Falling", [](GameObject& root) {
        Particles(root, Color(1, 1, 1, 0.9f), 0.2f, 2.0f, 0.8f, 0, 24, 0.8f, false);
    });
    templates.Register("FX/Charge", [](GameObject& root) {
        engine::ParticleSystem& ps = Particles(root, Color(1, 0.85f, 0.2f, 1), 0.15f, 1.5f, 0.4f, 30, 0, 1, true);
        ps.SetPlayOnAwake(false);
    });
    templates.Register("FX/Collision", [](GameObject& root) {
        Particles(root, Color(1, 0.95f, 0.6f, 1), 0.25f, 4.0f, 0.35f, 0, 18, 0.4f, false);
    });
    templates.Register(
        "FX/Start", [](GameObject& root) { Particles(root, Color(1, 1, 1, 1), 0.3f, 3.0f, 1.0f, 0, 40, 1.0f, false); });
    for (const json& c : content->game.value("fireworkColours", json::array({json::array({1, 0.4, 0.3, 1})}))) {
        const std::string name = "FX/Firework" + std::to_string(content->fireworkTemplates.size());
        const Color colour = ColorOf(c);
        content->fireworkTemplates.push_back(name);
        templates.Register(
            name, [colour](GameObject& root) { Particles(root, colour, 0.25f, 5.0f, 1.2f, 0, 60, 1.5f, false, 0.3f); });
    }
}

void BuildCharacter(GameObject& root, const Content& content, bool isPlayer) {
    engine::Scene& scene = root.GetScene();
    const json& t = content.character;
    const float radius = t.at("radius").get<float>();
    root.SetTag(isPlayer ? "Player" : "Enemy");
    root.GetTransform().SetPosition(Vector3(0, radius, 0));

    engine::Rigidbody& body = root.AddComponent<engine::Rigidbody>();
    body.SetMass(t.at("mass").get<float>());
    body.SetDrag(t.at("linearDamping").get<float>());
    body.SetAngularDrag(t.at("angularDamping").get<float>());
    // Characters turn only where the game turns them.
    body.SetConstraints(engine::FreezeRotation);
    engine::SphereCollider& collider = root.AddComponent<engine::SphereCollider>();
    collider.SetRadius(radius);
    collider.SetFriction(t.at("friction").get<float>());

    engine::Renderer& renderer = root.AddComponent<engine::Renderer>();
    renderer.SetShape(engine::RenderShape::FromMesh(content.characterMesh));
    renderer.SetSharedMaterials(
        {content.characterSlots[0], content.characterSlots[1], content.characterSlots[2], content.characterSlots[3]});

    engine::Animator& animator = root.AddComponent<engine::Animator>();
    for (const char* state :
         {CharacterController::RUN, CharacterController::FALL, CharacterController::CHARGE, CharacterController::WIN}) {
        animator.AddState(state);
    }
    animator.AddTriggerTransition(CharacterController::TO_RUN, CharacterController::RUN, CharacterController::CHARGE);

    GameObject& footprints = scene.CreateObject("FootprintsLocation", &root);
    footprints.GetTransform().SetLocalPosition(Vector3(0, -radius, -radius * 0.6f));
    GameObject& falling = scene.CreateObject("FallingFXLocation", &root);
    GameObject& chargeAt = scene.CreateObject("ChargeFXLocation", &root);
    chargeAt.GetTransform().SetLocalPosition(Vector3(0, 0, -radius));

    // The flag shown on a win; for bots its image is the country flag.
    GameObject& flag = scene.CreateObject("Flag", &root);
    flag.GetTransform().SetLocalPosition(Vector3(0, radius * 3.2f, 0));
    flag.GetTransform().SetLocalScale(Vector3(0.01f, 0.01f, 0.01f));
    engine::Canvas& flagCanvas = flag.AddComponent<engine::Canvas>();
    flagCanvas.SetRenderMode(engine::Canvas::RenderMode::WorldSpace);
    Rect(flag, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {96, 64});
    GameObject& flagImageObject = UiObject(scene, "FlagImage", flag, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    engine::Image& flagImage = AddImage(flagImageObject, content.playerFlag, Color::White());

    // Above the character: a bot's name label or the player's charge gauge.
    const Vector3 uiOffset = VectorOf(t.at("uiOffset"));
    GameObject& ui = scene.CreateObject(isPlayer ? "ChargeGauge" : "NameLabel", &root);
    ui.GetTransform().SetLocalPosition(uiOffset);
    ui.GetTransform().SetLocalScale(Vector3(0.01f, 0.01f, 0.01f));
    engine::Canvas& uiCanvas = ui.AddComponent<engine::Canvas>();
    uiCanvas.SetRenderMode(engine::Canvas::RenderMode::WorldSpace);
    engine::Image* chargeFill = nullptr;
    if (isPlayer) {
        Rect(ui, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {120, 18});
        GameObject& back = UiObject(scene, "ChargeBack", ui, {0, 0}, {1, 1}, {0, 0}, {0, 0});
        AddImage(back, content.plain, content.UiColour("chargeBack"));
        GameObject& fill = UiObject(scene, "ChargeFill", ui, {0, 0}, {1, 1}, {0, 0}, {-4, -4});
        chargeFill = &AddImage(fill, content.plain, content.UiColour("chargeFill"));
        chargeFill->SetType(engine::Image::Type::Filled);
        chargeFill->SetFillMethod(engine::Image::FillMethod::Horizontal);
        chargeFill->SetFillAmount(0);
    } else {
        Rect(ui, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {240, 48});
        GameObject& label = UiObject(scene, "NameText", ui, {0, 0}, {1, 1}, {0, 0}, {0, 0});
        AddText(label, "", 32, content.UiColour("text"), engine::FontStyle::Bold);
    }

    CharacterController* controller = nullptr;
    if (isPlayer) {
        Player& player = root.AddComponent<Player>();
        player.chargeFill = chargeFill;
        controller = &player;
    } else {
        Enemy& enemy = root.AddComponent<Enemy>();
        enemy.maxTimeFollowingTarget = t.at("maxTimeFollowingTarget").get<float>();
        enemy.countryFlag = &flagImage;
        controller = &enemy;
    }
    controller->acceleration = t.at("acceleration").get<float>();
    controller->bumpingImpulse = t.at("bumpingImpulse").get<float>();
    controller->softBumpingImpulse = t.at("softBumpingImpulse").get<float>();
    controller->maxChargeImpulse = t.at("maxChargeImpulse").get<float>();
    controller->maxChargeExtraBump = t.at("maxChargeExtraBump").get<float>();
    controller->timeToCharge = t.at("timeToCharge").get<float>();
    controller->maxChargeAnimationDuration = t.at("maxChargeAnimationDuration").get<float>();
    controller->scaleIncreasePerKill = t.at("scaleIncreasePerKill").get<float>();
    controller->uiOffsetIncreasePerKill = t.at("uiOffsetIncreasePerKill").get<float>();
    controller->uiObject = &ui;
    controller->anim = &animator;
    controller->flag = &flag;
    controller->footprintsFXTemplate = "FX/Footprints";
    controller->footprintsFXLocation = &footprints;
    controller->fallingFXTemplate = "FX/Falling";
    controller->fallingFXLocation = &falling;
    controller->chargeFXTemplate = "FX/Charge";
    controller->chargeFXLocation = &chargeAt;
    controller->collisionFXTemplate = "FX/Collision";
}

void BuildArena(GameObject& root, const Content& content, size_t index) {
    engine::Scene& scene = root.GetScene();
    const ArenaMap& map = content.arenas[index];
    const std::shared_ptr<engine::Mesh>& mesh = content.islandMeshes[index];
    engine::Renderer& renderer = root.AddComponent<engine::Renderer>();
    renderer.SetShape(engine::RenderShape::FromMesh(mesh));
    renderer.SetSharedMaterials({content.grass, content.cliff});
    engine::MeshCollider& ground = root.AddComponent<engine::MeshCollider>();
    ground.SetMesh(content.groundMeshes[index]);
    ground.SetFriction(content.character.at("friction").get<float>());
    Arena& arena = root.AddComponent<Arena>();

    GameObject& spawns = scene.CreateObject("SpawnLocations", &root);
    GameObject& holes = scene.CreateObject("Holes", &root);
    holes.SetTag(Enemy::HOLE_TAG);
    const float radius = content.character.at("radius").get<float>();
    int spawnCount = 0;
    for (int r = 0; r < map.Rows(); ++r) {
        for (int c = 0; c < map.Columns(); ++c) {
            const char cell = map.At(r, c);
            if (cell == 'S') {
                GameObject& spawn = scene.CreateObject("Spawn" + std::to_string(spawnCount++), &spawns);
                spawn.GetTransform().SetLocalPosition(map.CellCentre(r, c) + Vector3(0, radius, 0));
                arena.spawnLocations.emplace_back(&spawn);
            }
        }
    }
    // Holes and gaps: each maximal rectangle of one kind of cell becomes one volume around a character's
    // centre, kept clear of the ground's surface and a little narrower than the cells, so that the volumes
    // never overlap the island's triangles or each other.
    std::vector<std::vector<bool>> covered(map.Rows(), std::vector<bool>(map.Columns(), false));
    for (int r = 0; r < map.Rows(); ++r) {
        for (int c = 0; c < map.Columns(); ++c) {
            const char cell = map.At(r, c);
            if ((cell != 'H' && cell != 'G') || covered[r][c]) {
                continue;
            }
            int right = c;
            while (map.At(r, right + 1) == cell && !covered[r][right + 1]) {
                ++right;
            }
            int bottom = r;
            for (bool grows = true; grows;) {
                for (int x = c; x <= right && grows; ++x) {
                    grows = map.At(bottom + 1, x) == cell && !covered[bottom + 1][x];
                }
                bottom += grows ? 1 : 0;
            }
            for (int y = r; y <= bottom; ++y) {
                for (int x = c; x <= right; ++x) {
                    covered[y][x] = true;
                }
            }
            const Vector3 from = map.CellCentre(r, c), to = map.CellCentre(bottom, right);
            // All volumes on the one object: one body for the physics world to keep up to date.
            engine::BoxCollider& box = holes.AddComponent<engine::BoxCollider>();
            box.SetCenter((from + to) * 0.5f + Vector3(0, 1.1f, 0));
            box.SetIsTrigger(true);
            box.SetSize(Vector3((right - c + 1) * map.cellSize - 0.2f, 2, (bottom - r + 1) * map.cellSize - 0.2f));
        }
    }
    // Decorations recoloured with the arena.
    GameObject& grass = scene.CreateObject("Grass", &root);
    for (size_t i = 0; i < map.grass.size(); ++i) {
        GameObject& tuft = scene.CreateObject("Tuft" + std::to_string(i), &grass);
        tuft.GetTransform().SetLocalPosition(Vector3(map.grass[i].first, 0.1f, map.grass[i].second));
        engine::Renderer& r = tuft.AddComponent<engine::Renderer>();
        r.SetShape(engine::RenderShape::Box(Vector3(0.3f, 0.2f, 0.3f)));
        r.SetSharedMaterials({content.grass});
    }
    arena.grassContainer = &grass;
    GameObject& islands = scene.CreateObject("Islands", &root);
    for (size_t i = 0; i < map.islands.size(); ++i) {
        const Vector3& at = map.islands[i];
        GameObject& island = scene.CreateObject("Island" + std::to_string(i), &islands);
        island.GetTransform().SetLocalPosition(Vector3(at.x, -3.0f - static_cast<float>(i), at.y));
        island.GetTransform().SetLocalScale(Vector3(at.z * 0.2f, 1, at.z * 0.2f));
        engine::Renderer& r = island.AddComponent<engine::Renderer>();
        r.SetShape(engine::RenderShape::Box(Vector3(1, 1, 1)));
        r.SetSharedMaterials({content.cliff});
    }
    arena.islandContainer = &islands;

    // The fall-out volume well below the island.
    GameObject& destructor = scene.CreateObject("Destructor", &root);
    destructor.GetTransform().SetLocalPosition(Vector3(0, -8, 0));
    engine::BoxCollider& volume = destructor.AddComponent<engine::BoxCollider>();
    volume.SetIsTrigger(true);
    volume.SetSize(Vector3(400, 2, 400));
    destructor.AddComponent<Destructor>();
}

void BuildPlayerSlot(GameObject& root, const Content& content) {
    Rect(root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {110, 110});
    engine::Image& image = AddImage(root, content.slotEmpty, Color::White());
    PlayerUI& slot = root.AddComponent<PlayerUI>();
    slot.playerImage = &image;
    slot.loadedPlayerSprite = content.slotLoaded;
    slot.notLoadedPlayerSprite = content.slotEmpty;
}

void BuildUi(GameObject& root, const Content& content, GameUI& ui) {
    engine::Scene& scene = root.GetScene();
    const json& texts = content.ui;
    const Color text = content.UiColour("text");
    const Color panel = content.UiColour("panel");
    engine::Canvas& canvas = root.AddComponent<engine::Canvas>();
    canvas.SetRenderMode(engine::Canvas::RenderMode::ScreenSpaceOverlay);
    const json& reference = texts.at("referenceResolution");
    canvas.SetReferenceResolution(Vector2(reference.at(0).get<float>(), reference.at(1).get<float>()));
    canvas.SetMatchWidthOrHeight(texts.value("matchWidthOrHeight", 0.5f));
    Rect(root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    const Vector2 top{0.5f, 1}, centre{0.5f, 0.5f}, bottom{0.5f, 0};

    // Front end: rank and level at the top, name and colour in the middle, play at the bottom.
    GameObject& frontEnd = UiObject(scene, "FrontEnd", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    ui.rank =
        &AddText(UiAt(scene, "RankText", frontEnd, top, {0, -140}, {900, 90}), "", 64, text, engine::FontStyle::Bold);
    ui.level = &AddText(UiAt(scene, "LevelText", frontEnd, top, {0, -230}, {900, 70}), "", 48, text);
    ui.totalKills = &AddText(UiAt(scene, "TotalKillsText", frontEnd, top, {0, -300}, {900, 60}), "", 40, text);
    GameObject& nameField = UiAt(scene, "PlayerNameInput", frontEnd, bottom, {0, 520}, {640, 100});
    AddImage(nameField, content.plain, panel);
    engine::InputField& input = nameField.AddComponent<engine::InputField>();
    input.SetCharacterLimit(16);
    input.SetContentType(engine::InputField::ContentType::Name);
    input.SetPlaceholder("Your name");
    input.SetTextComponent(
        &AddText(UiObject(scene, "PlayerNameText", nameField, {0, 0}, {1, 1}, {0, 0}, {-40, 0}), "", 44, text));
    ui.playerName = &input;
    ui.leftArrow = &TextButton(scene, content, "LeftArrowButton", frontEnd, centre, {-380, -60}, {140, 140}, "<", 72);
    ui.rightArrow = &TextButton(scene, content, "RightArrowButton", frontEnd, centre, {380, -60}, {140, 140}, ">", 72);
    engine::Button& play = TextButton(scene, content, "PlayButton", frontEnd, bottom, {0, 300}, {560, 170}, "PLAY", 80);
    play.GetGameObject().AddComponent<UIPulse>();
    ui.playButton = &play;
    ui.frontEnd = &frontEnd;

    // In play: the kill counter, the tutorial hint, the roster panel and the first-play tip.
    GameObject& inGame = UiObject(scene, "Game", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    ui.kills =
        &AddText(UiAt(scene, "KillsText", inGame, top, {0, -120}, {600, 80}), "", 56, text, engine::FontStyle::Bold);
    GameObject& tutorial = UiAt(scene, "Tutorial", inGame, bottom, {0, 360}, {960, 90});
    AddText(tutorial, texts.at("tutorial").get<std::string>(), 44, text);
    ui.tutorial = &tutorial;
    GameObject& waiting = UiAt(scene, "WaitingForPlayers", inGame, centre, {0, 380}, {960, 300});
    AddImage(waiting, content.plain, panel);
    waiting.AddComponent<Fader>();
    ui.waitingForPlayersText =
        &AddText(UiAt(scene, "WaitingForPlayersText", waiting, top, {0, -50}, {900, 70}), "", 48, text);
    GameObject& slots = UiAt(scene, "Players", waiting, bottom, {0, 100}, {900, 120});
    engine::LayoutGroup& row = slots.AddComponent<engine::LayoutGroup>();
    row.SetKind(engine::LayoutGroup::Kind::Horizontal);
    row.SetSpacing(16);
    row.SetCellSize(Vector2(110, 110));
    ui.players = &slots;
    ui.waitingForPlayers = &waiting;
    GameObject& tip = UiAt(scene, "TipContainer", inGame, centre, {0, 120}, {900, 120});
    AddImage(tip, content.plain, panel);
    tip.AddComponent<Fader>();
    AddText(UiObject(scene, "TipText", tip, {0, 0}, {1, 1}, {0, 0}, {-40, 0}),
            texts.at("firstPlayTip").get<std::string>(), 40, text);
    tip.SetActive(false);
    ui.tipContainer = &tip;
    GameObject& winDebug = UiAt(scene, "WinDebug", inGame, {1, 1}, {-130, -260}, {200, 90});
    TextButton(scene, content, "WinDebugButton", winDebug, centre, {0, 0}, {200, 90}, "WIN", 36);
    GameObject& loseDebug = UiAt(scene, "LoseDebug", inGame, {1, 1}, {-130, -360}, {200, 90});
    TextButton(scene, content, "LoseDebugButton", loseDebug, centre, {0, 0}, {200, 90}, "LOSE", 36);
    winDebug.SetActive(false);
    loseDebug.SetActive(false);
    ui.winDebug = &winDebug;
    ui.loseDebug = &loseDebug;
    ui.game = &inGame;

    // Level end: banner and heading, counters, who did it, a tip after a loss, restart.
    GameObject& end = UiObject(scene, "LevelEnd", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    GameObject& bannerObject = UiAt(scene, "Banner", end, top, {0, -320}, {900, 260});
    ui.banner = &AddImage(bannerObject, content.victoryBanner, Color::White());
    ui.victoryBanner = content.victoryBanner;
    ui.defeatBanner = content.defeatBanner;
    GameObject& victory = UiAt(scene, "VictoryText", bannerObject, centre, {0, 0}, {880, 200});
    AddText(victory, "VICTORY!", 96, text, engine::FontStyle::Bold);
    GameObject& defeat = UiAt(scene, "DefeatText", bannerObject, centre, {0, 0}, {880, 200});
    AddText(defeat, "DEFEAT", 96, text, engine::FontStyle::Bold);
    ui.victoryText = &victory;
    ui.defeatText = &defeat;
    ui.endRank =
        &AddText(UiAt(scene, "EndRankText", end, centre, {0, 260}, {800, 90}), "", 64, text, engine::FontStyle::Bold);
    ui.endKills = &AddText(UiAt(scene, "EndKillsText", end, centre, {0, 160}, {800, 80}), "", 52, text);
    GameObject& killedBy = UiAt(scene, "KilledBy", end, centre, {0, 60}, {900, 80});
    AddText(UiObject(scene, "KilledByText", killedBy, {0, 0}, {1, 1}, {0, 0}, {0, 0}), "", 44, text);
    ui.killedBy = &killedBy;
    GameObject& tips = UiAt(scene, "TipsContainer", end, centre, {0, -120}, {940, 160});
    AddImage(tips, content.plain, panel);
    int tipIndex = 0;
    for (const json& line : texts.at("tips")) {
        GameObject& tipObject =
            UiObject(scene, "Tip" + std::to_string(tipIndex++), tips, {0, 0}, {1, 1}, {0, 0}, {-40, 0});
        AddText(tipObject, line.get<std::string>(), 38, text);
        ui.tips.emplace_back(&tipObject);
    }
    ui.tipsContainer = &tips;
    ui.restartButton = &TextButton(scene, content, "RestartButton", end, bottom, {0, 300}, {560, 170}, "CONTINUE", 64);
    GameObject& continueText = UiAt(scene, "ContinueText", end, bottom, {0, 560}, {800, 70});
    ui.continueText = &AddText(continueText, "Continue?", 48, text);
    ui.continueButton =
        &TextButton(scene, content, "ContinueButton", end, bottom, {0, 480}, {420, 120}, "WATCH AD", 44);
    GameObject& progress = UiAt(scene, "ContinueProgress", end, bottom, {0, 400}, {420, 20});
    ui.continueProgress = &AddImage(progress, content.plain, content.UiColour("chargeFill"));
    ui.continueProgress->SetType(engine::Image::Type::Filled);
    progress.SetActive(false);
    ui.levelEnd = &end;

    // Layout spacers for notched screens and banner ads: hidden on every device here.
    GameObject& notch = UiAt(scene, "IPhoneXSpacer", root, top, {0, -40}, {10, 80});
    GameObject& adSpacer = UiAt(scene, "BannerSpacer", root, bottom, {0, 60}, {10, 120});
    ui.iPhoneXSpacers.emplace_back(&notch);
    ui.bannerSpacers.emplace_back(&adSpacer);

    ui.playerUITemplate = GameContent::PLAYER_SLOT_TEMPLATE;
    ui.startFXTemplate = "FX/Start";
    inGame.SetActive(false);
    end.SetActive(false);
}

void BuildGame(GameObject& root, const Content& content) {
    engine::Scene& scene = root.GetScene();
    const json& g = content.game;

    GameObject& rig = scene.CreateObject("CameraRig", &root);
    const json& cam = g.at("camera");
    rig.GetTransform().SetPosition(VectorOf(cam.at("offset")) +
                                   Vector3(0, content.character.at("radius").get<float>(), 0));
    GameCamera& camera = rig.AddComponent<GameCamera>();
    GameObject& eye = scene.CreateObject("Main Camera", &rig);
    eye.SetTag("MainCamera");
    eye.GetTransform().SetLocalRotation(Quaternion::Euler(cam.at("pitchDegrees").get<float>(), 0, 0));
    engine::Camera& lens = eye.AddComponent<engine::Camera>();
    lens.SetFieldOfView(cam.at("fieldOfView").get<float>());
    lens.SetBackgroundColor(Color(0.53f, 0.78f, 0.93f, 1));
    GameObject& area = scene.CreateObject("FireworksArea", &rig);
    area.GetTransform().SetLocalPosition(VectorOf(cam.at("fireworksAreaOffset")));
    engine::Renderer& areaShape = area.AddComponent<engine::Renderer>();
    areaShape.SetShape(engine::RenderShape::Box(VectorOf(cam.at("fireworksAreaSize"))));
    // Only its bounds matter; it is never drawn.
    areaShape.SetEnabled(false);
    camera.fireworksArea = &area;

    GameObject& sun = scene.CreateObject("Directional Light", &root);
    sun.GetTransform().SetRotation(Quaternion::Euler(50, -30, 0));
    sun.AddComponent<engine::Light>();

    GameObject& enemies = scene.CreateObject("Enemies", &root);

    Game& game = root.AddComponent<Game>();
    game.playerTemplate = GameContent::PLAYER_TEMPLATE;
    game.enemyTemplate = GameContent::ENEMY_TEMPLATE;
    game.numEnemies = g.at("numEnemies").get<int>();
    game.gameCamera = &camera;
    game.arenas = content.arenaTemplates;
    game.enemiesContainer = &enemies;
    game.timeToStart = g.at("timeToStart").get<float>();
    for (const json& c : g.at("characterColours")) {
        game.characterColours.push_back(CharacterColours{ColorOf(c.at("base")), ColorOf(c.at("armour"))});
    }
    for (const json& c : g.at("arenaColours")) {
        game.arenaColours.push_back(ArenaColours{ColorOf(c.at("grass")), ColorOf(c.at("cliff"))});
    }
    game.fireworkTemplates = content.fireworkTemplates;
    game.ranks = g.at("ranks").get<std::vector<std::string>>();
    game.numLevelesPerRank = g.at("numLevelesPerRank").get<int>();
    game.grassMaterial = content.grass;
    game.cliffMaterial = content.cliff;
    game.allowDebug = g.value("allowDebug", false);
    game.flags = content.flags;
    game.numberPlaysBeforeInterstitials = g.at("numberPlaysBeforeInterstitials").get<int>();
    game.continueTime = g.at("continueTime").get<float>();

    root.AddComponent<Analytics>();
    Advertising& ads = root.AddComponent<Advertising>();
    ads.androidGameId = content.options.androidGameId;
    ads.iOSGameId = content.options.iosGameId;

    GameObject& canvas = scene.CreateObject("GameUI", &root);
    GameUI& ui = canvas.AddComponent<GameUI>();
    BuildUi(canvas, content, ui);
}

void Validate(const Content& content) {
    const json& g = content.game;
    const int numEnemies = g.at("numEnemies").get<int>();
    if (numEnemies < 1) {
        throw std::runtime_error("numEnemies must be at least 1");
    }
    if (static_cast<int>(g.at("characterColours").size()) < numEnemies + 1) {
        throw std::runtime_error("the character palette needs numEnemies + 1 colours");
    }
    if (g.at("arenaColours").empty()) {
        throw std::runtime_error("the arena palette is empty");
    }
    if (g.at("ranks").size() < 2 || g.at("numLevelesPerRank").get<int>() < 1) {
        throw std::runtime_error("at least two rank titles and one level per rank are needed");
    }
    if (content.arenas.empty()) {
        throw std::runtime_error("no arenas");
    }
    for (const ArenaMap& map : content.arenas) {
        int spawns = 0;
        for (const std::string& row : map.rows) {
            spawns += static_cast<int>(std::count(row.begin(), row.end(), 'S'));
        }
        if (spawns < numEnemies) {
            throw std::runtime_error("arena " + map.name + " has fewer spawn points than bots");
        }
    }
}

} // namespace

bool GameContent::Register(engine::Engine& engine, const engine::Resources& resources, const Options& options,
                           std::string* error) {
    auto content = std::make_shared<Content>();
    try {
        content->options = options;
        content->game = Load(resources, "Game/Game");
        content->character = Load(resources, "Game/Character");
        content->ui = Load(resources, "Game/UI");
        for (const json& path : content->game.at("arenas")) {
            content->arenas.push_back(ParseArena(Load(resources, path.get<std::string>())));
        }
        const json flags = Load(resources, "Game/Flags");
        for (const json& flag : flags.at("flags")) {
            SpritePtr sprite = FlagSprite(flag);
            if (sprite->Name() == "Veyra") {
                content->playerFlag = sprite;
            } else {
                content->flags.push_back(sprite);
            }
        }
        Validate(*content);
    } catch (const std::exception& e) {
        if (error != nullptr) {
            *error = e.what();
        }
        return false;
    }
    content->grass = std::make_shared<engine::Material>("Grass", Color(0.45f, 0.78f, 0.33f, 1));
    content->cliff = std::make_shared<engine::Material>("Cliff", Color(0.55f, 0.42f, 0.3f, 1));
    content->characterSlots[0] = std::make_shared<engine::Material>("CharacterFeet", Color(0.2f, 0.2f, 0.22f, 1));
    content->characterSlots[1] = std::make_shared<engine::Material>("CharacterBase", Color::White());
    content->characterSlots[2] = std::make_shared<engine::Material>("CharacterFace", Color(0.98f, 0.9f, 0.8f, 1));
    content->characterSlots[3] = std::make_shared<engine::Material>("CharacterArmour", Color::Gray());
    content->characterMesh = CharacterMesh(content->character.at("radius").get<float>());
    for (const ArenaMap& map : content->arenas) {
        content->islandMeshes.push_back(IslandMesh(map, true));
        content->groundMeshes.push_back(IslandMesh(map, false));
    }
    content->plain = PlainSprite("White", Color::White());
    content->slotLoaded = PlainSprite("Slot Loaded", content->UiColour("slotLoaded"));
    content->slotEmpty = PlainSprite("Slot Empty", content->UiColour("slotEmpty"));
    content->victoryBanner = PlainSprite("Victory Banner", content->UiColour("victory"));
    content->defeatBanner = PlainSprite("Defeat Banner", content->UiColour("defeat"));
    if (!content->playerFlag) {
        content->playerFlag = PlainSprite("Player Flag", content->UiColour("victory"));
    }

    // The project's physics step, one per 60 Hz frame: short enough that one step in the air after a bump
    // (-9.81 * 1/60 = -0.1635 m/s) does not read as a fall (below -0.17). The drive force scales with the step,
    // so the character's "acceleration" tunable is set for this step.
    engine.GetTime().SetFixedDeltaTime(content->game.value("fixedDeltaTime", 0.02f));
    RegisterEffects(engine, content);
    engine::Templates& templates = engine.GetTemplates();
    for (size_t i = 0; i < content->arenas.size(); ++i) {
        const std::string name = "Arena/" + content->arenas[i].name;
        content->arenaTemplates.push_back(name);
        templates.Register(name, [content, i](GameObject& root) { BuildArena(root, *content, i); });
    }
    templates.Register(PLAYER_TEMPLATE, [content](GameObject& root) { BuildCharacter(root, *content, true); });
    templates.Register(ENEMY_TEMPLATE, [content](GameObject& root) { BuildCharacter(root, *content, false); });
    templates.Register(PLAYER_SLOT_TEMPLATE, [content](GameObject& root) { BuildPlayerSlot(root, *content); });
    templates.Register(GAME_TEMPLATE, [content](GameObject& root) { BuildGame(root, *content); });
    engine.GetScene().RegisterScene(SCENE, [](engine::Scene& scene) { scene.Instantiate(GAME_TEMPLATE); });
    return true;
}

} // namespace game
