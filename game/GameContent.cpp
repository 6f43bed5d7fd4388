/*
 * Turns the game's JSON data into templates from which the engine assembles arenas, characters,
 * effects and the game root. Register loads and checks the data, makes the shared meshes,
 * materials and sprites, and then registers lambdas that call the Build functions. They all work
 * on one Content, held by shared pointer in the lambdas, so it outlives Register and stays valid
 * as long as a template that needs it. The lists of firework and arena template names are filled
 * during registration and handed to Game by BuildGame, so registration has to be finished before
 * the game scene is instantiated.
 */
#include "game/GameContent.h"

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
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
#include "engine/services/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/Advertising.h"
#include "game/Analytics.h"
#include "game/Arena.h"
#include "game/ArenaMap.h"
#include "game/ContentJson.h"
#include "game/ContentMeshes.h"
#include "game/ContentSprites.h"
#include "game/Destructor.h"
#include "game/Enemy.h"
#include "game/Game.h"
#include "game/GameCamera.h"
#include "game/GameUI.h"
#include "game/Player.h"
#include "game/UiBuilder.h"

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

// Everything the templates are built from, loaded once.
struct Content {
    // Kept as parsed JSON because the Build functions read their tunables from it when a template
    // is built, not when the data is loaded.
    json game, character;
    UiStyle ui;
    // Entry i here, in islandMeshes, in groundMeshes and in arenaTemplates belongs to the same
    // arena; BuildArena relies on that when it uses one index for the map and both meshes.
    std::vector<ArenaMap> arenas;
    std::vector<std::shared_ptr<engine::Mesh>> islandMeshes;
    std::vector<std::shared_ptr<engine::Mesh>> groundMeshes;
    std::vector<SpritePtr> flags;
    SpritePtr playerFlag;
    MaterialPtr grass, cliff;
    // In the order feet, base, face, armour, as Register fills them; BuildCharacter gives them to
    // the renderer in this order.
    MaterialPtr characterSlots[4];
    std::shared_ptr<engine::Mesh> characterMesh;
    GameContent::Options options;
    // The template names are collected while the templates are registered, so Game can be given
    // the names without knowing how many arenas or firework colours the data has.
    std::vector<std::string> arenaTemplates;
    std::vector<std::string> fireworkTemplates;
};

// Adds a particle system that plays on awake. The callers use it in two ways: a looping stream
// with a rate and no burst, or a single shot with rate 0 and a burst, such as 24 particles for
// FX/Falling. The system is returned so that a caller can override a setting afterwards.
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

// Takes the content as non-const because it also appends the firework names to it, which BuildGame
// later copies into Game.
void RegisterEffects(engine::Engine& engine, std::shared_ptr<Content> content) {
    engine::Templates& templates = engine.GetTemplates();
    templates.Register("FX/Footprints", [](GameObject& root) {
        Particles(root, Color(0.85f, 0.8f, 0.7f, 0.8f), 0.12f, 0.4f, 0.6f, 14, 0, 1, true);
    });
    templates.Register("FX/Falling", [](GameObject& root) {
        Particles(root, Color(1, 1, 1, 0.9f), 0.2f, 2.0f, 0.8f, 0, 24, 0.8f, false);
    });
    templates.Register("FX/Charge", [](GameObject& root) {
        // The one effect that must not play as soon as it is created, so the setting made by
        // Particles is undone here and the effect has to be started explicitly.
        engine::ParticleSystem& ps = Particles(root, Color(1, 0.85f, 0.2f, 1), 0.15f, 1.5f, 0.4f, 30, 0, 1, true);
        ps.SetPlayOnAwake(false);
    });
    templates.Register("FX/Collision", [](GameObject& root) {
        Particles(root, Color(1, 0.95f, 0.6f, 1), 0.25f, 4.0f, 0.35f, 0, 18, 0.4f, false);
    });
    templates.Register(
        "FX/Start", [](GameObject& root) { Particles(root, Color(1, 1, 1, 1), 0.3f, 3.0f, 1.0f, 0, 40, 1.0f, false); });
    // Data without "fireworkColours" still gets one firework from the fallback colour; an empty
    // array in the data gives none.
    for (const json& c : content->game.value("fireworkColours", json::array({json::array({1, 0.4, 0.3, 1})}))) {
        // The list's size before the push is the next free number, so the names run FX/Firework0,
        // FX/Firework1 and so on, in palette order.
        const std::string name = "FX/Firework" + std::to_string(content->fireworkTemplates.size());
        const Color colour = ColorOf(c);
        content->fireworkTemplates.push_back(name);
        // The colour is captured by value: the loop's local is gone by the time the template is
        // built.
        templates.Register(
            name, [colour](GameObject& root) { Particles(root, colour, 0.25f, 5.0f, 1.2f, 0, 60, 1.5f, false, 0.3f); });
    }
}

// Builds the player or a bot from the same parts: body, collider, mesh, animator, effect locations
// and flag. isPlayer decides only the tag, the widget above the head and the controller component.
// The tunables are read with at(), which throws on a missing key, so a new one must be added to
// the character data as well.
void BuildCharacter(GameObject& root, const Content& content, bool isPlayer) {
    engine::Scene& scene = root.GetScene();
    const json& t = content.character;
    const float radius = t.at("radius").get<float>();
    root.SetTag(isPlayer ? "Player" : "Enemy");
    // The position is the centre of the sphere, so one radius up puts its lowest point at height
    // 0.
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
    // One mesh serves all characters. Register builds it with the same radius that the collider
    // gets above, so what is seen and what collides keep the same size.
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
    // Level with the lowest point of the sphere and shifted along negative z: radius 0.5 gives (0,
    // -0.5, -0.3).
    footprints.GetTransform().SetLocalPosition(Vector3(0, -radius, -radius * 0.6f));
    GameObject& falling = scene.CreateObject("FallingFXLocation", &root);
    GameObject& chargeAt = scene.CreateObject("ChargeFXLocation", &root);
    chargeAt.GetTransform().SetLocalPosition(Vector3(0, 0, -radius));

    // The flag shown on a win; for bots its image is the country flag.
    GameObject& flag = scene.CreateObject("Flag", &root);
    flag.GetTransform().SetLocalPosition(Vector3(0, radius * 3.2f, 0));
    // Canvas sizes are in UI units, and the scale brings them down to world size: 96 x 64 units
    // become 0.96 x 0.64 while the character itself is at scale 1.
    flag.GetTransform().SetLocalScale(Vector3(0.01f, 0.01f, 0.01f));
    engine::Canvas& flagCanvas = flag.AddComponent<engine::Canvas>();
    flagCanvas.SetRenderMode(engine::Canvas::RenderMode::WorldSpace);
    UiRect(flag, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {96, 64});
    GameObject& flagImageObject = UiObject(scene, "FlagImage", flag, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    engine::Image& flagImage = UiImage(flagImageObject, content.playerFlag, Color::White());

    // Above the character: a bot's name label or the player's charge gauge.
    const Vector3 uiOffset = VectorOf(t.at("uiOffset"));
    GameObject& ui = scene.CreateObject(isPlayer ? "ChargeGauge" : "NameLabel", &root);
    ui.GetTransform().SetLocalPosition(uiOffset);
    ui.GetTransform().SetLocalScale(Vector3(0.01f, 0.01f, 0.01f));
    engine::Canvas& uiCanvas = ui.AddComponent<engine::Canvas>();
    uiCanvas.SetRenderMode(engine::Canvas::RenderMode::WorldSpace);
    // Stays null for a bot; only the player branches set and read it.
    engine::Image* chargeFill = nullptr;
    if (isPlayer) {
        UiRect(ui, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {120, 18});
        GameObject& back = UiObject(scene, "ChargeBack", ui, {0, 0}, {1, 1}, {0, 0}, {0, 0});
        UiImage(back, content.ui.plain, content.ui.Colour("chargeBack"));
        GameObject& fill = UiObject(scene, "ChargeFill", ui, {0, 0}, {1, 1}, {0, 0}, {-4, -4});
        chargeFill = &UiImage(fill, content.ui.plain, content.ui.Colour("chargeFill"));
        // A filled image shows the charge as a fraction of its width, starting at 0 so that the
        // gauge is empty before the first charge.
        chargeFill->SetType(engine::Image::Type::Filled);
        chargeFill->SetFillMethod(engine::Image::FillMethod::Horizontal);
        chargeFill->SetFillAmount(0);
    } else {
        UiRect(ui, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {240, 48});
        GameObject& label = UiObject(scene, "NameText", ui, {0, 0}, {1, 1}, {0, 0}, {0, 0});
        UiText(label, "", 32, content.ui.Colour("text"), engine::FontStyle::Bold);
    }

    // Points to the Player or the Enemy through their common base, so the settings after the
    // branches are written once for both kinds. A tunable that only one kind has belongs inside
    // its branch.
    CharacterController* controller = nullptr;
    if (isPlayer) {
        Player& player = root.AddComponent<Player>();
        player.chargeFill = chargeFill;
        controller = &player;
    } else {
        Enemy& enemy = root.AddComponent<Enemy>();
        enemy.maxTimeFollowingTarget = t.at("maxTimeFollowingTarget").get<float>();
        // The bot gets the image itself, not just the flag object, so that the picture set above
        // can be replaced by that of its country. The player's image keeps playerFlag.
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
    // These strings have to match the names in RegisterEffects exactly; the compiler can't catch a
    // mismatch, so rename an effect in both places.
    controller->footprintsFXTemplate = "FX/Footprints";
    controller->footprintsFXLocation = &footprints;
    controller->fallingFXTemplate = "FX/Falling";
    controller->fallingFXLocation = &falling;
    controller->chargeFXTemplate = "FX/Charge";
    controller->chargeFXLocation = &chargeAt;
    controller->collisionFXTemplate = "FX/Collision";
}

// Builds the arena with the given index: the island with its ground collider, the spawn points,
// the trigger volumes over the holes, the decorations and the fall-out volume. Everything is a
// child of the root and placed in local coordinates, so the arena moves and goes away as one
// object.
void BuildArena(GameObject& root, const Content& content, size_t index) {
    engine::Scene& scene = root.GetScene();
    const ArenaMap& map = content.arenas[index];
    const std::shared_ptr<engine::Mesh>& mesh = content.islandMeshes[index];
    engine::Renderer& renderer = root.AddComponent<engine::Renderer>();
    renderer.SetShape(engine::RenderShape::FromMesh(mesh));
    // The same two material objects go to the decorations below and, in BuildGame, to Game as
    // grassMaterial and cliffMaterial. Giving an arena its own copies would cut it off from colour
    // changes made through Game.
    renderer.SetSharedMaterials({content.grass, content.cliff});
    engine::MeshCollider& ground = root.AddComponent<engine::MeshCollider>();
    // The collider uses its own mesh, built by IslandMesh with false where the drawn one gets
    // true, so a change to the drawn island has to be made with the collision mesh in mind.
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
            // Spawn points are listed row by row, from left to right within a row. Validate has
            // made sure that a map has at least as many of them as there are bots.
            if (cell == 'S') {
                GameObject& spawn = scene.CreateObject("Spawn" + std::to_string(spawnCount++), &spawns);
                // Raised by the radius because a character's position is the centre of its sphere;
                // at cell height the lower half would start in the ground.
                spawn.GetTransform().SetLocalPosition(map.CellCentre(r, c) + Vector3(0, radius, 0));
                arena.spawnLocations.emplace_back(&spawn);
            }
        }
    }
    // Holes and gaps: each maximal rectangle of one kind of cell becomes one volume around a character's
    // centre, kept clear of the ground's surface and a little narrower than the cells, so that the volumes
    // never overlap the island's triangles or each other.
    for (const ArenaMap::CellRect& rect : map.VoidRects()) {
        const Vector3 from = map.CellCentre(rect.row, rect.column), to = map.CellCentre(rect.lastRow, rect.lastColumn);
        // All volumes on the one object: one body for the physics world to keep up to date.
        engine::BoxCollider& box = holes.AddComponent<engine::BoxCollider>();
        // The midpoint of the two corner cells is the centre of the whole rectangle. With a height
        // of 2 around 1.1, the volume spans 0.1 to 2.1 above the cells, which leaves the gap of
        // 0.1 over the surface.
        box.SetCenter((from + to) * 0.5f + Vector3(0, 1.1f, 0));
        box.SetIsTrigger(true);
        // The last row and column are inclusive, hence the + 1: columns 3 to 5 with a cell size of
        // 2 give 3 * 2 - 0.2 = 5.8, which is 0.1 short on either side.
        box.SetSize(Vector3((rect.lastColumn - rect.column + 1) * map.cellSize - 0.2f, 2,
                            (rect.lastRow - rect.row + 1) * map.cellSize - 0.2f));
    }
    // Decorations recoloured with the arena.
    GameObject& grass = scene.CreateObject("Grass", &root);
    for (size_t i = 0; i < map.grass.size(); ++i) {
        GameObject& tuft = scene.CreateObject("Tuft" + std::to_string(i), &grass);
        // The pair holds x and z. The height 0.1 is half of the tuft's 0.2, so its box stands on
        // height 0.
        tuft.GetTransform().SetLocalPosition(Vector3(map.grass[i].first, 0.1f, map.grass[i].second));
        engine::Renderer& r = tuft.AddComponent<engine::Renderer>();
        r.SetShape(engine::RenderShape::Box(Vector3(0.3f, 0.2f, 0.3f)));
        r.SetSharedMaterials({content.grass});
    }
    arena.grassContainer = &grass;
    GameObject& islands = scene.CreateObject("Islands", &root);
    for (size_t i = 0; i < map.islands.size(); ++i) {
        // The vector packs three separate values: x and y are the position on the ground plane,
        // and z is the island's size.
        const Vector3& at = map.islands[i];
        GameObject& island = scene.CreateObject("Island" + std::to_string(i), &islands);
        // Further islands lie one unit lower apiece. For i = 2, (30, -20, 15) gives the position
        // (30, -5, -20) and, with 15 * 0.2, the scale (3, 1, 3).
        island.GetTransform().SetLocalPosition(Vector3(at.x, -3.0f - static_cast<float>(i), at.y));
        island.GetTransform().SetLocalScale(Vector3(at.z * 0.2f, 1, at.z * 0.2f));
        engine::Renderer& r = island.AddComponent<engine::Renderer>();
        r.SetShape(engine::RenderShape::Box(Vector3(1, 1, 1)));
        r.SetSharedMaterials({content.cliff});
    }
    arena.islandContainer = &islands;

    // The fall-out volume well below the island.
    GameObject& destructor = scene.CreateObject("Destructor", &root);
    // With a height of 2 this covers -9 to -7 below the arena's origin, and 400 units each way
    // catch characters that fly far off the edge before they fall.
    destructor.GetTransform().SetLocalPosition(Vector3(0, -8, 0));
    engine::BoxCollider& volume = destructor.AddComponent<engine::BoxCollider>();
    volume.SetIsTrigger(true);
    volume.SetSize(Vector3(400, 2, 400));
    destructor.AddComponent<Destructor>();
}

// Assembles the root of the running game: camera rig, light, an empty container for the bots, the
// Game component with its tunables, the services and the UI. The camera and the container are
// created before Game because it is given references to them.
void BuildGame(GameObject& root, const Content& content) {
    engine::Scene& scene = root.GetScene();
    const json& g = content.game;

    GameObject& rig = scene.CreateObject("CameraRig", &root);
    const json& cam = g.at("camera");
    // Placed relative to a character's starting centre, so that the rig's first follow captures
    // exactly the offset in the data. With offset (0, 12, -9) and radius 0.5 the rig stands at (0,
    // 12.5, -9); a player at (0, 0.5, 0) then gives (0, 12, -9) again. GameCamera's own offset
    // must stay zero here for this to work.
    rig.GetTransform().SetPosition(VectorOf(cam.at("offset")) +
                                   Vector3(0, content.character.at("radius").get<float>(), 0));
    GameCamera& camera = rig.AddComponent<GameCamera>();
    GameObject& eye = scene.CreateObject("Main Camera", &rig);
    eye.SetTag("MainCamera");
    // The pitch is on the eye and not on the rig, so the fireworks area, the rig's other child,
    // moves with the camera but isn't tilted with it.
    eye.GetTransform().SetLocalRotation(Quaternion::Euler(cam.at("pitchDegrees").get<float>(), 0, 0));
    engine::Camera& lens = eye.AddComponent<engine::Camera>();
    lens.SetFieldOfView(cam.at("fieldOfView").get<float>());
    lens.SetBackgroundColor(Color(0.53f, 0.78f, 0.93f, 1));
    GameObject& area = scene.CreateObject("FireworksArea", &rig);
    area.GetTransform().SetLocalPosition(VectorOf(cam.at("fireworksAreaOffset")));
    engine::Renderer& areaShape = area.AddComponent<engine::Renderer>();
    // GetFireworksArenaBounds returns the size of this box as it is, without looking at the
    // transform's scale or at whether the renderer is enabled.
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
    // Optional, unlike its neighbours: data that doesn't mention it leaves debugging off.
    game.allowDebug = g.value("allowDebug", false);
    game.flags = content.flags;
    game.numberPlaysBeforeInterstitials = g.at("numberPlaysBeforeInterstitials").get<int>();
    game.continueTime = g.at("continueTime").get<float>();

    root.AddComponent<Analytics>();
    Advertising& ads = root.AddComponent<Advertising>();
    // The ids come from the options passed to Register, not from the JSON data.
    ads.androidGameId = content.options.androidGameId;
    ads.iOSGameId = content.options.iosGameId;

    GameObject& canvas = scene.CreateObject("GameUI", &root);
    GameUI& ui = canvas.AddComponent<GameUI>();
    BuildGameUi(canvas, content.ui, ui);
}

// Checks the rules that link values from different places, which the code that uses them takes for
// granted. It throws on the first broken one, and Register turns the exception into its error
// text. A missing key ends the same way, since at() throws too.
void Validate(const Content& content) {
    const json& g = content.game;
    const int numEnemies = g.at("numEnemies").get<int>();
    if (numEnemies < 1) {
        throw std::runtime_error("numEnemies must be at least 1");
    }
    // One colour for each bot and one for the player: 5 bots need at least 6.
    if (static_cast<int>(g.at("characterColours").size()) < numEnemies + 1) {
        throw std::runtime_error("the character palette needs numEnemies + 1 colours");
    }
    if (g.at("arenaColours").empty()) {
        throw std::runtime_error("the arena palette is empty");
    }
    // The limits that Game's rank arithmetic, RankTitle and RankedLevel, states as its
    // preconditions.
    if (g.at("ranks").size() < 2 || g.at("numLevelesPerRank").get<int>() < 1) {
        throw std::runtime_error("at least two rank titles and one level per rank are needed");
    }
    if (content.arenas.empty()) {
        throw std::runtime_error("no arenas");
    }
    for (const ArenaMap& map : content.arenas) {
        // Checked for all maps and not just the first, because the number of bots is the same in
        // whichever arena a level uses.
        if (map.SpawnCount() < numEnemies) {
            throw std::runtime_error("arena " + map.name + " has fewer spawn points than bots");
        }
    }
}

} // namespace

// Loads first and registers afterwards. If loading or validation throws, the result is false with
// the reason in error (which may be null), and the engine has not been changed yet. On success the
// templates and the scene are in place, but nothing has been instantiated here.
bool GameContent::Register(engine::Engine& engine, const engine::Resources& resources, const Options& options,
                           std::string* error) {
    auto content = std::make_shared<Content>();
    try {
        content->options = options;
        content->game = LoadContentData(resources, "Game/Game");
        content->character = LoadContentData(resources, "Game/Character");
        content->ui.texts = LoadContentData(resources, "Game/UI");
        for (const json& path : content->game.at("arenas")) {
            content->arenas.push_back(ArenaMap::Parse(LoadContentData(resources, path.get<std::string>())));
        }
        const json flags = LoadContentData(resources, "Game/Flags");
        for (const json& flag : flags.at("flags")) {
            SpritePtr sprite = FlagSprite(flag);
            // The flag with this name is set aside for the player and left out of the list given
            // to Game, so it isn't among the bots' flags. If the name occurs twice, the later one
            // is kept.
            if (sprite->Name() == "Veyra") {
                content->playerFlag = sprite;
            } else {
                content->flags.push_back(sprite);
            }
        }
        // Has to come after the arenas are parsed, since it compares their spawn points with the
        // number of bots.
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
    // Both meshes are pushed in the same pass over the arenas, which keeps their indices in step
    // with the maps.
    for (const ArenaMap& map : content->arenas) {
        content->islandMeshes.push_back(IslandMesh(map, true));
        content->groundMeshes.push_back(IslandMesh(map, false));
    }
    content->ui.plain = PlainSprite("White", Color::White());
    content->ui.slotLoaded = PlainSprite("Slot Loaded", content->ui.Colour("slotLoaded"));
    content->ui.slotEmpty = PlainSprite("Slot Empty", content->ui.Colour("slotEmpty"));
    content->ui.victoryBanner = PlainSprite("Victory Banner", content->ui.Colour("victory"));
    content->ui.defeatBanner = PlainSprite("Defeat Banner", content->ui.Colour("defeat"));
    // Without a flag of that name in the data, a plain sprite in the victory colour stands in, so
    // BuildCharacter has an image to use in either case.
    if (!content->playerFlag) {
        content->playerFlag = PlainSprite("Player Flag", content->ui.Colour("victory"));
    }

    // The project's physics step, one per 60 Hz frame: short enough that one step in the air after a bump
    // (-9.81 * 1/60 = -0.1635 m/s) does not read as a fall (below -0.17). The drive force scales with the step,
    // so the character's "acceleration" tunable is set for this step.
    engine.GetTime().SetFixedDeltaTime(content->game.value("fixedDeltaTime", 0.02f));
    RegisterEffects(engine, content);
    engine::Templates& templates = engine.GetTemplates();
    for (size_t i = 0; i < content->arenas.size(); ++i) {
        // The map's name becomes part of the template's name, so two maps need different names to
        // get templates of their own.
        const std::string name = "Arena/" + content->arenas[i].name;
        content->arenaTemplates.push_back(name);
        // The index is captured by value, as the loop variable changes and then ends; the shared
        // pointer keeps the content alive for the lambda.
        templates.Register(name, [content, i](GameObject& root) { BuildArena(root, *content, i); });
    }
    templates.Register(PLAYER_TEMPLATE, [content](GameObject& root) { BuildCharacter(root, *content, true); });
    templates.Register(ENEMY_TEMPLATE, [content](GameObject& root) { BuildCharacter(root, *content, false); });
    templates.Register(PLAYER_SLOT_TEMPLATE, [content](GameObject& root) { BuildPlayerSlot(root, content->ui); });
    templates.Register(GAME_TEMPLATE, [content](GameObject& root) { BuildGame(root, *content); });
    // The scene creates only the game root. Game holds the template names for the player, the
    // bots, the arenas and the fireworks, which are therefore not part of the scene at the start.
    engine.GetScene().RegisterScene(SCENE, [](engine::Scene& scene) { scene.Instantiate(GAME_TEMPLATE); });
    return true;
}

} // namespace game
