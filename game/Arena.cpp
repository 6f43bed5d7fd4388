/*
 * Gathers the materials of an arena's renderers in Awake and later tints them by name. SetColor
 * reads the grass and cliff names from the Game singleton's materials, colours the kept lists and
 * hands them back to the renderers. The children's lists are matched to the children by position,
 * so Awake has to run before SetColor and the containers have to keep their child order.
 */
#include "game/Arena.h"

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "game/Game.h"
#include "game/SmoothContacts.h"

namespace game {

namespace {
const std::string INSTANCE_SUFFIX = " (Instance)";
}

std::string Arena::BaseName(const std::string& materialName) {
    // Cuts at the first suffix, so a copy of a copy, "Grass (Instance) (Instance)", also gives
    // "Grass".
    const size_t at = materialName.find(INSTANCE_SUFFIX);
    return at == std::string::npos ? materialName : materialName.substr(0, at);
}

void Arena::Recolour(const MaterialList& materials, const ArenaColours& colours, const std::string& grassName,
                     const std::string& cliffName) {
    for (const std::shared_ptr<engine::Material>& material : materials) {
        if (!material) {
            continue;
        }
        const std::string base = BaseName(material->Name());
        // An empty name means there is no material to match; without this check a material with no
        // name would be tinted. If both names are equal, grass wins.
        if (!grassName.empty() && base == grassName) {
            material->SetColor(colours.grassColour);
        } else if (!cliffName.empty() && base == cliffName) {
            material->SetColor(colours.cliffColour);
        }
    }
}

void Arena::CollectChildren(engine::GameObject* container, std::vector<MaterialList>& into) {
    if (container == nullptr) {
        return;
    }
    for (engine::GameObject* child : container->Children()) {
        engine::Renderer* renderer = child->GetComponentInChildren<engine::Renderer>(true);
        // A child without a renderer still gets an empty list, which keeps index i the same child
        // in RecolourChildren.
        into.push_back(renderer != nullptr ? renderer->Materials() : MaterialList());
    }
}

void Arena::Awake() {
    arenaRenderer = GetGameObject().GetComponentInChildren<engine::Renderer>(true);
    if (arenaRenderer) {
        arenaMaterials = arenaRenderer->Materials();
    }
    CollectChildren(grassContainer.Get(), grassMaterials);
    CollectChildren(islandContainer.Get(), islandMaterials);
}

void Arena::Start() { SmoothContacts::Apply(GetEngine()); }

void Arena::RecolourChildren(engine::GameObject* container, const std::vector<MaterialList>& lists,
                             const ArenaColours& colours, const std::string& grassName, const std::string& cliffName) {
    if (container == nullptr) {
        return;
    }
    const std::vector<engine::GameObject*>& children = container->Children();
    // Bounded by both sizes, so children added since Awake, which have no list, are left alone.
    for (size_t i = 0; i < children.size() && i < lists.size(); ++i) {
        if (lists[i].empty()) {
            continue;
        }
        Recolour(lists[i], colours, grassName, cliffName);
        if (engine::Renderer* renderer = children[i]->GetComponentInChildren<engine::Renderer>(true)) {
            renderer->SetMaterials(lists[i]);
        }
    }
}

void Arena::SetColor(const ArenaColours& colours) {
    std::string grassName, cliffName;
    // Without a Game both names stay empty and no material changes colour.
    if (Game* game = Singleton::Get<Game>(GetEngine())) {
        grassName = game->grassMaterial ? game->grassMaterial->Name() : std::string();
        cliffName = game->cliffMaterial ? game->cliffMaterial->Name() : std::string();
    }
    Recolour(arenaMaterials, colours, grassName, cliffName);
    if (arenaRenderer) {
        arenaRenderer->SetMaterials(arenaMaterials);
    }
    RecolourChildren(grassContainer.Get(), grassMaterials, colours, grassName, cliffName);
    RecolourChildren(islandContainer.Get(), islandMaterials, colours, grassName, cliffName);
}

} // namespace game
