#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Vector3.h"
#include "game/CachedComponent.h"
#include "game/EnemiesInfo.h"
#include "game/GameColours.h"
#include "game/Singleton.h"
#include "game/StateMachine.h"

namespace engine {
class PreferencesStore;
class GameObject;
class Material;
class Sprite;
} // namespace engine

namespace game {

class Arena;
class CharacterController;
class Enemy;
class GameCamera;
class Player;

// Runs a match: the four-state flow (front end, level in play, loss, win), the player and bots of the
// level, the arena, the saved progress, the rank titles, the player's colour and the kill accounting.
class Game : public Singleton {
public:
    using CharacterColours = game::CharacterColours;
    using ArenaColours = game::ArenaColours;

    static constexpr const char* KEY_LEVEL = "Level";
    static constexpr const char* KEY_TOTAL_KILLS = "TotalKills";
    static constexpr const char* KEY_PLAYER_NAME = "PlayerName";
    static constexpr const char* DEFAULT_PLAYER_NAME = "Player";
    // Saved levels and kill counts beyond this are taken for damage (and would overflow on the next win).
    static constexpr int MAX_SAVED_COUNT = 1000000000;
    // The name field takes 16 characters of up to four bytes.
    static constexpr size_t MAX_PLAYER_NAME_BYTES = 64;
    static constexpr const char* REMOTE_PLAYS_BEFORE_INTERSTITIALS = "NumberPlaysBeforeInterstitials";
    static constexpr int TARGET_FRAME_RATE = 60;

    // Tunables, set by the game's template.
    std::string playerTemplate;
    std::string enemyTemplate;
    int numEnemies = 5;
    engine::Ref<GameCamera> gameCamera;
    std::vector<std::string> arenas;
    engine::Ref<engine::GameObject> enemiesContainer;
    float timeToStart = 3;
    std::vector<CharacterColours> characterColours;
    std::vector<ArenaColours> arenaColours;
    std::vector<std::string> fireworkTemplates;
    std::vector<std::string> ranks;
    int numLevelesPerRank = 10;
    std::shared_ptr<engine::Material> grassMaterial;
    std::shared_ptr<engine::Material> cliffMaterial;
    bool allowDebug = false;
    std::vector<std::shared_ptr<engine::Sprite>> flags;
    int numberPlaysBeforeInterstitials = 3;
    float continueTime = 5;

    void SendEvent(const std::string& e);
    const std::string& CurrentState() const;

    int Kills() const { return _kills; }
    int Rank() const { return _rank; }
    int Level() const { return _level; }
    int TotalKills() const { return _totalKills; }
    const std::string& PlayerName() const { return _playerName; }
    const std::string& PlayerKilledBy() const { return _playerKilledBy; }
    bool HasContinued() const { return _hasContinued; }
    double ContinueTimestamp() const { return continueTimestamp; }
    float ContinueTime() const { return continueTime; }
    int NumberPlaysBeforeInterstitials() const { return _numberPlaysBeforeInterstitials; }
    int Plays() const { return plays; }
    int CurrentPlayerColourIndex() const { return currentPlayerColourIndex; }
    const std::vector<CharacterColours>& RemainingColours() const { return remainingColours; }

    // The Player under the player object, or none.
    game::Player* GetPlayer() const;
    engine::GameObject* PlayerObject() const { return player.Get(); }
    // The Arena of the current arena instance, or none.
    game::Arena* GetArena() const;
    engine::GameObject* ArenaObject() const { return arena.Get(); }
    const std::vector<engine::Ref<engine::GameObject>>& Enemies() const { return enemies; }
    // Bots still standing, in list order, then the player if standing.
    std::vector<CharacterController*> AliveCharacters() const;
    // The bots among AliveCharacters.
    int StandingBots() const;
    const std::vector<engine::Ref<engine::GameObject>>& Fireworks() const { return fireworks; }
    EnemiesInfo* GetEnemiesInfo() const { return enemiesInfo.get(); }

    void StartGame();
    void StartEnemies();
    void StartControllingPlayer();
    void OnEnemyKilled(engine::GameObject* enemy);
    void OnPlayerFalling();
    std::string GetRank() const;
    int GetRankedLevel() const;
    int GetNumberOfLosses() const { return losses; }
    void SavePlayerName(const std::string& name);
    void SetPreviousPlayerColour();
    void SetNextPlayerColour();
    void DebugKillAllEnemies();
    void DebugKillPlayer();
    bool ShouldShowTutorialTip() const { return plays == 0; }
    void ShowInterstitial(const std::string& e);

    // The rank arithmetic on its own: n titles of p levels each (n >= 2, p >= 1).
    static std::string RankTitle(int level, const std::vector<std::string>& ranks, int levelsPerRank);
    static int RankedLevel(int level, int rankCount, int levelsPerRank);
    // The arena colour of a level: the same level always draws the same entry.
    static int ArenaColourIndex(int level, int colourCount);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // The flow's definition: "frontend" first, then the state each event leads to.
    static StateSequence<std::string> FSM(std::function<std::string()> currentEvent);

private:
    // A saved count read back: in 0..max, or 0 with a warning.
    int SavedInt(const engine::PreferencesStore& store, const char* key, int max);
    void OnStateChange(const std::string& from, const std::string& to, const std::string& e);
    void InitialiseLevel();
    void SetPlayerColour(int index);
    std::shared_ptr<engine::Sprite> GetFlagForCountry(const std::string& country) const;
    engine::Routine SpawnEnemies();
    engine::Routine DisplayFireworks();
    void HandleRemoteUpdate();
    void SaveStore();
    CharacterController* PlayerController() const;
    void DestroyObject(engine::Ref<engine::GameObject>& object);

    std::unique_ptr<StateMachine<std::string, std::string>> SM;
    int _kills = 0;
    std::string _playerKilledBy;
    int _rank = 0;
    int _level = 0;
    int _totalKills = 0;
    std::string _playerName = DEFAULT_PLAYER_NAME;
    int _numberPlaysBeforeInterstitials = 0;
    std::vector<CharacterColours> remainingColours;
    std::unique_ptr<EnemiesInfo> enemiesInfo;
    engine::Ref<engine::GameObject> player;
    engine::Ref<engine::GameObject> arena;
    engine::Vector3 cameraOriginalPosition;
    int losses = 0;
    int plays = 0;
    int currentPlayerColourIndex = 0;
    std::vector<engine::Ref<engine::GameObject>> enemies;
    std::vector<engine::Ref<engine::GameObject>> fireworks;
    bool _hasContinued = false;
    double continueTimestamp = 0;
    int _remoteHandler = 0;
    engine::RoutineHandle _spawnRoutine;
    // The fireworks of the last win: they stop with the level.
    engine::RoutineHandle _fireworksRoutine;
    // The lookups the autopilot and the bots make every frame: the player's components, the arena's, and each
    // bot's Enemy (entry i for entry i of enemies).
    mutable CachedComponent<Player> _playerComponent;
    mutable CachedComponent<CharacterController> _playerController;
    mutable CachedComponent<Arena> _arenaComponent;
    mutable std::vector<CachedComponent<Enemy>> _enemyComponents;
};

} // namespace game
