#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/GameColours.h"

namespace engine {
class GameObject;
class Material;
class Renderer;
} // namespace engine

namespace game {

// One arena variant: its spawn locations (also the bots' waypoints) and the recolouring of its grass and
// cliff materials.
class Arena : public engine::Component {
public:
    using MaterialList = std::vector<std::shared_ptr<engine::Material>>;

    // Set by the arena templates.
    std::vector<engine::Ref<engine::GameObject>> spawnLocations;
    engine::Ref<engine::GameObject> grassContainer;
    engine::Ref<engine::GameObject> islandContainer;

    void Awake() override;
    void Start() override;
    void SetColor(const ArenaColours& colours);

    // Whether a material copy is the named template material: "<name> (Instance)" or the name itself.
    static std::string BaseName(const std::string& materialName);
    // Recolours grass and cliff materials by name; others keep their colour.
    static void Recolour(const MaterialList& materials, const ArenaColours& colours, const std::string& grassName,
                         const std::string& cliffName);

    const MaterialList& ArenaMaterials() const { return arenaMaterials; }
    const std::vector<MaterialList>& GrassMaterials() const { return grassMaterials; }
    const std::vector<MaterialList>& IslandMaterials() const { return islandMaterials; }

private:
    static void CollectChildren(engine::GameObject* container, std::vector<MaterialList>& into);
    static void RecolourChildren(engine::GameObject* container, const std::vector<MaterialList>& lists,
                                 const ArenaColours& colours, const std::string& grassName,
                                 const std::string& cliffName);

    MaterialList arenaMaterials;
    engine::Ref<engine::Renderer> arenaRenderer;
    std::vector<MaterialList> grassMaterials;
    std::vector<MaterialList> islandMaterials;
};

} // namespace game
