#pragma once

#include <string>

namespace engine {
class Engine;
class Resources;
} // namespace engine

namespace game {

// The game's scene content, as an editor would hold it: object templates built in C++ whose tunables
// come from the data assets under Game/ (palettes, impulses, times, ranks, arena maps, flags, UI texts).
//
// Templates: "Game" (flow, UI canvas, camera rig, light, analytics and advertising doors), "Player",
// "Enemy", one "Arena/<name>" per arena map, "UI/PlayerSlot", and the effects "FX/...".
// Scene: "Main" instantiates "Game".
class GameContent {
public:
    static constexpr const char* SCENE = "Main";
    static constexpr const char* GAME_TEMPLATE = "Game";
    static constexpr const char* PLAYER_TEMPLATE = "Player";
    static constexpr const char* ENEMY_TEMPLATE = "Enemy";
    static constexpr const char* PLAYER_SLOT_TEMPLATE = "UI/PlayerSlot";

    struct Options {
        std::string androidGameId;
        std::string iosGameId;
    };

    // Loads every data asset and registers the templates and the scene. False (with the reason) when
    // an asset is missing or malformed; nothing is registered then.
    static bool Register(engine::Engine& engine, const engine::Resources& resources, const Options& options,
                         std::string* error);
};

} // namespace game
