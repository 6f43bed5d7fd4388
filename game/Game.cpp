/*
 * Runs the match flow as a state machine over front end, game, loss and win, and hangs set-up,
 * scoring and saving on its transitions. SendEvent feeds the machine, which reports to
 * OnStateChange; that builds the level and starts the routines for bots and fireworks. Awake must
 * come before any event, since it creates the machine, and Start then enters the front end by a
 * direct call. The enemies list is shared: SpawnEnemies fills it, OnEnemyKilled shrinks it and
 * sends "win" once it is empty.
 */
#include "game/Game.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/render/Sprite.h"
#include "engine/services/PreferencesStore.h"
#include "engine/services/RemoteSettings.h"
#include "engine/services/Resources.h"
#include "engine/ui/Image.h"
#include "game/Analytics.h"
#include "game/Arena.h"
#include "game/CharacterController.h"
#include "game/Enemy.h"
#include "game/Future.h"
#include "game/GameCamera.h"
#include "game/GameServices.h"
#include "game/GameUI.h"
#include "game/Player.h"

namespace game {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

namespace {
const std::string FRONTEND = "frontend";
const std::string GAME = "game";
const std::string LOSS = "loss";
const std::string WIN = "win";
} // namespace

// Yields the state, then reads the event once it is resumed. An event with no rule for the present
// state leaves it as it was: "play", "lose", "continue", "win" lead to the win state, while "lose"
// in the front end changes nothing.
StateSequence<std::string> Game::FSM(std::function<std::string()> currentEvent) {
    std::string state = FRONTEND;
    for (;;) {
        co_yield state;
        const std::string e = currentEvent();
        if (state == FRONTEND) {
            if (e == "play") {
                state = GAME;
            }
        } else if (state == GAME) {
            if (e == "lose") {
                state = LOSS;
            } else if (e == "win") {
                state = WIN;
            }
        } else if (state == LOSS) {
            if (e == "home") {
                state = FRONTEND;
            } else if (e == "continue") {
                state = GAME;
            }
        } else if (state == WIN) {
            if (e == "home") {
                state = FRONTEND;
            }
        }
    }
}

void Game::Awake() {
    GetScene().DontDestroyOnLoad(GetGameObject().Root());
    GetEngine().SetTargetFrameRate(TARGET_FRAME_RATE);
    Singleton::Awake();
    engine::Log& log = GetEngine().GetLog();
    // The logging lambda's reference is bound to the engine's log itself, not to the local name,
    // so it stays valid after Awake returns.
    SM = std::make_unique<StateMachine<std::string, std::string>>(
        FSM,
        [this](const std::string& from, const std::string& to, const std::string& e) { OnStateChange(from, to, e); },
        [&log](bool error, const std::string& line) {
            if (error) {
                log.Error(line);
            } else {
                log.Info(line);
            }
        });
    GameServices& services = GameServices::Of(GetEngine());
    if (engine::PreferencesStore* store = services.preferences) {
        // What a store gives back may be anything a torn write or a hand edit left: a value out of range is
        // the default, with a line that says so, never a crash.
        _level = SavedInt(*store, KEY_LEVEL, MAX_SAVED_COUNT);
        _totalKills = SavedInt(*store, KEY_TOTAL_KILLS, MAX_SAVED_COUNT);
        _playerName = store->GetString(KEY_PLAYER_NAME, DEFAULT_PLAYER_NAME);
        if (_playerName.empty() || _playerName.size() > MAX_PLAYER_NAME_BYTES) {
            log.Notice("saved \"" + std::string(KEY_PLAYER_NAME) + "\" is empty or longer than " +
                       std::to_string(MAX_PLAYER_NAME_BYTES) + " bytes; using \"" + DEFAULT_PLAYER_NAME + "\"");
            _playerName = DEFAULT_PLAYER_NAME;
        }
    }
    currentPlayerColourIndex = 0;
    // Without resources a roster object is still made, because SpawnEnemies uses enemiesInfo
    // without a null test.
    if (services.resources != nullptr) {
        enemiesInfo = std::make_unique<EnemiesInfo>(*services.resources, GetEngine().GetRandom(), log);
    } else {
        log.Error("Couldn't read the enemies info file");
        log.Error("no resources to read it from");
        enemiesInfo = std::make_unique<EnemiesInfo>(std::string(), GetEngine().GetRandom());
    }
}

// Both ends of 0 to max are accepted. A key that was never saved reads as 0 and so gives no
// notice.
int Game::SavedInt(const engine::PreferencesStore& store, const char* key, int max) {
    const int value = store.GetInt(key, 0);
    if (value < 0 || value > max) {
        GetEngine().GetLog().Notice("saved \"" + std::string(key) + "\" of " + std::to_string(value) +
                                    " is out of range (0 to " + std::to_string(max) + "); using 0");
        return 0;
    }
    return value;
}

void Game::Start() {
    _kills = 0;
    if (gameCamera) {
        // Taken before the first InitialiseLevel, which puts the camera back to this position for
        // each level.
        cameraOriginalPosition = gameCamera->GetTransform().Position();
    }
    OnStateChange("", FRONTEND, "");
    plays = 0;
    _numberPlaysBeforeInterstitials = numberPlaysBeforeInterstitials;
    if (engine::RemoteSettings* remote = GameServices::Of(GetEngine()).remoteSettings) {
        // The handler captures this, so OnDestroy has to remove it before the object goes.
        _remoteHandler = remote->AddUpdatedHandler([this]() { HandleRemoteUpdate(); });
    }
}

void Game::OnDestroy() {
    if (_remoteHandler != 0) {
        if (engine::RemoteSettings* remote = GameServices::Of(GetEngine()).remoteSettings) {
            remote->RemoveUpdatedHandler(_remoteHandler);
        }
        _remoteHandler = 0;
    }
    Singleton::OnDestroy();
}

void Game::HandleRemoteUpdate() {
    engine::RemoteSettings* remote = GameServices::Of(GetEngine()).remoteSettings;
    if (remote == nullptr) {
        return;
    }
    _numberPlaysBeforeInterstitials = remote->GetInt(REMOTE_PLAYS_BEFORE_INTERSTITIALS, numberPlaysBeforeInterstitials);
    GetEngine().GetLog().Info("NumberPlaysBeforeInterstitials: " + std::to_string(_numberPlaysBeforeInterstitials));
}

void Game::SendEvent(const std::string& e) { SM->SendEvent(e); }

const std::string& Game::CurrentState() const { return SM->CurrentState(); }

void Game::SaveStore() {
    if (engine::PreferencesStore* store = GameServices::Of(GetEngine()).preferences) {
        if (!store->Save()) {
            GetEngine().GetLog().Error("Couldn't save the progress: " + store->LastError());
        }
    }
}

// Clearing the caller's reference makes lookups such as PlayerController return null at once,
// whenever the scene carries out the destruction.
void Game::DestroyObject(Ref<GameObject>& object) {
    if (object) {
        GetScene().Destroy(object.Get());
    }
    object = nullptr;
}

// Each handled transition ends in its own return, and pairs without a branch do nothing. The front
// end is matched by target alone, so it is entered alike from a loss, a win or Start.
void Game::OnStateChange(const std::string& from, const std::string& to, const std::string& e) {
    GameUI* ui = Singleton::Get<GameUI>(GetEngine());
    Analytics* analytics = Singleton::Get<Analytics>(GetEngine());
    if (to == FRONTEND) {
        InitialiseLevel();
        // A quick restart must not leave the last win's routine spawning into the front end.
        if (_fireworksRoutine.Valid()) {
            StopRoutine(_fireworksRoutine);
            _fireworksRoutine = {};
        }
        for (Ref<GameObject>& firework : fireworks) {
            DestroyObject(firework);
        }
        fireworks.clear();
        return;
    }
    // A fresh level only: coming back from a loss keeps the arena, the bots and the kill count and
    // is handled below.
    if (to == GAME && from != GAME && from != LOSS) {
        _hasContinued = false;
        if (analytics != nullptr) {
            analytics->OnLevelStart(_level);
        }
        if (ui != nullptr) {
            ui->ShowTutorial(true);
            ui->CharacterLoaded();
        }
        // Spawning and the start timer run side by side over the same timeToStart, during which
        // SpawnEnemies spreads out the bots. The Future is a temporary, but its routine holds the
        // shared state and so the timer survives.
        _spawnRoutine = StartRoutine(SpawnEnemies());
        Future(*this, timeToStart, [this]() { StartGame(); });
        return;
    }
    if (to == GAME && from == LOSS) {
        DestroyObject(player);
        player = GetScene().Instantiate(playerTemplate);
        StartControllingPlayer();
        SetPlayerColour(currentPlayerColourIndex);
        if (CharacterController* controller = PlayerController()) {
            // The new controller knows nothing of earlier kills, so they are replayed: with _kills
            // at 3 it is told three times.
            for (int i = 0; i < _kills; ++i) {
                controller->OnEnemyKilled();
            }
        }
        return;
    }
    if (to == LOSS && from == GAME) {
        if (analytics != nullptr) {
            analytics->OnLose(_level);
        }
        // Read before the player is destroyed, as PlayerController returns null from then on.
        // Without a last collision the player's own name is stored. The rank follows from the bots
        // still standing: three give 4, none gives 2.
        CharacterController* controller = PlayerController();
        CharacterController* killer = controller != nullptr ? controller->LastCollided() : nullptr;
        _playerKilledBy = killer != nullptr ? killer->CharacterName() : _playerName;
        // Behind every bot still standing, and behind the last one at least, even when it is falling too.
        _rank = std::max(2, StandingBots() + 1);
        DestroyObject(player);
        // With the player gone, a single remaining bot is the winner; OnEnemyKilled covers the
        // case where the field shrinks to one later.
        if (enemies.size() == 1 && enemies[0]) {
            if (CharacterController* last = enemies[0]->GetComponentInChildren<CharacterController>(true)) {
                last->OnWinning();
            }
        }
        _totalKills += _kills;
        if (engine::PreferencesStore* store = GameServices::Of(GetEngine()).preferences) {
            store->SetInt(KEY_TOTAL_KILLS, _totalKills);
        }
        SaveStore();
        losses += 1;
        plays += 1;
        continueTimestamp = GetEngine().GetTime().RealtimeSinceStartup();
        return;
    }
    if (to == WIN && from == GAME) {
        if (analytics != nullptr) {
            analytics->OnLevelComplete(_level);
        }
        // Raised after the analytics call, which reports the level just finished: winning level 4
        // reports 4 and saves 5.
        _level += 1;
        _totalKills += _kills;
        if (engine::PreferencesStore* store = GameServices::Of(GetEngine()).preferences) {
            store->SetInt(KEY_LEVEL, _level);
            store->SetInt(KEY_TOTAL_KILLS, _totalKills);
        }
        SaveStore();
        // The last one standing, even when the last bot's fall took the player over the edge too.
        _rank = 1;
        if (CharacterController* controller = PlayerController()) {
            controller->OnWinning();
        }
        _fireworksRoutine = StartRoutine(DisplayFireworks());
        plays += 1;
        return;
    }
}

// Runs on entry to the front end, not on "play": the arena and player stand ready before the game
// state begins, and the bots are added later by SpawnEnemies.
void Game::InitialiseLevel() {
    // A level left early must not go on spawning into the next one.
    if (_spawnRoutine.Valid()) {
        StopRoutine(_spawnRoutine);
        _spawnRoutine = {};
    }
    _kills = 0;
    for (Ref<GameObject>& enemy : enemies) {
        if (enemy) {
            GetScene().Destroy(enemy.Get());
        }
    }
    // Starts from the full list and takes out the player's colour, so that bots are painted from
    // the rest.
    remainingColours = characterColours;
    DestroyObject(player);
    player = GetScene().Instantiate(playerTemplate);
    if (CharacterController* controller = PlayerController()) {
        controller->SetCharacterName("Player");
        if (currentPlayerColourIndex >= 0 && currentPlayerColourIndex < static_cast<int>(remainingColours.size())) {
            controller->SetColours(remainingColours[currentPlayerColourIndex]);
            remainingColours.erase(remainingColours.begin() + currentPlayerColourIndex);
        }
    }
    DestroyObject(arena);
    if (!arenas.empty()) {
        // The arenas repeat in a cycle: with three of them, level 7 uses index 1.
        arena = GetScene().Instantiate(arenas[_level % arenas.size()]);
        if (Arena* component = GetArena(); component != nullptr && !arenaColours.empty()) {
            component->SetColor(arenaColours[ArenaColourIndex(_level, static_cast<int>(arenaColours.size()))]);
        }
    }
    if (gameCamera) {
        gameCamera->GetTransform().SetPosition(cameraOriginalPosition);
    }
}

// A generator of its own, seeded with the level, gives a level the same colour each time and
// leaves the engine's random sequence untouched. colourCount must be above 0, which the caller
// ensures by testing for an empty list.
int Game::ArenaColourIndex(int level, int colourCount) {
    engine::Random random(static_cast<uint64_t>(level));
    return random.Range(0, colourCount);
}

Player* Game::GetPlayer() const {
    GameObject* object = player.Get();
    return object != nullptr ? _playerComponent.InChildren(*object) : nullptr;
}

CharacterController* Game::PlayerController() const {
    GameObject* object = player.Get();
    return object != nullptr ? _playerController.InChildren(*object) : nullptr;
}

Arena* Game::GetArena() const {
    GameObject* object = arena.Get();
    return object != nullptr ? _arenaComponent.InChildren(*object) : nullptr;
}

// Falling characters and destroyed bots are left out, and the player, if standing, comes last.
// _enemyComponents is resized first so that it has one slot per entry of enemies.
std::vector<CharacterController*> Game::AliveCharacters() const {
    std::vector<CharacterController*> alive;
    alive.reserve(enemies.size() + 1);
    _enemyComponents.resize(enemies.size());
    for (size_t i = 0; i < enemies.size(); ++i) {
        GameObject* enemy = enemies[i].Get();
        if (enemy == nullptr) {
            continue;
        }
        Enemy* bot = _enemyComponents[i].InChildren(*enemy);
        if (bot != nullptr && !bot->IsFalling()) {
            alive.push_back(bot);
        }
    }
    if (CharacterController* controller = PlayerController(); controller != nullptr && !controller->IsFalling()) {
        alive.push_back(controller);
    }
    return alive;
}

int Game::StandingBots() const {
    CharacterController* own = PlayerController();
    const std::vector<CharacterController*> alive = AliveCharacters();
    return static_cast<int>(
        std::count_if(alive.begin(), alive.end(), [own](CharacterController* c) { return c != own; }));
}

void Game::StartGame() {
    if (GameUI* ui = Singleton::Get<GameUI>(GetEngine())) {
        ui->ShowTutorial(false);
    }
    StartEnemies();
    StartControllingPlayer();
}

// Enemy::FixedUpdate neither aims nor turns a bot until addForce is on.
void Game::StartEnemies() {
    for (const Ref<GameObject>& enemy : enemies) {
        if (enemy) {
            if (CharacterController* controller = enemy->GetComponentInChildren<CharacterController>(true)) {
                controller->SetAddForce(true);
            }
        }
    }
}

void Game::StartControllingPlayer() {
    if (gameCamera && player) {
        gameCamera->StartFollowingObject(player.Get());
    }
    if (CharacterController* controller = PlayerController()) {
        controller->SetAddForce(true);
    }
}

// Takes any object that has the victim's character among its children and looks it up in the list
// by that character. The entry is removed before anyone is told, so the killer's reaction and the
// win test see the list without the victim.
void Game::OnEnemyKilled(GameObject* enemy) {
    if (enemy == nullptr) {
        return;
    }
    CharacterController* victim = enemy->GetComponentInChildren<CharacterController>(true);
    if (victim == nullptr) {
        return;
    }
    auto found = std::find_if(enemies.begin(), enemies.end(), [victim](const Ref<GameObject>& e) {
        return e && e->GetComponentInChildren<CharacterController>(true) == victim;
    });
    // A bot already taken off the list (a second collider of it entering, say) counts once.
    if (found == enemies.end()) {
        return;
    }
    // A copy, because erase invalidates found and the object is still needed for Destroy.
    Ref<GameObject> bot = *found;
    enemies.erase(found);
    if (CharacterController* killer = victim->LastCollided()) {
        GetEngine().GetLog().Info(victim->CharacterName() + " killed by " + killer->CharacterName());
        // Each killer is told, but the player's kills alone feed _kills.
        if (killer == PlayerController()) {
            _kills += 1;
        }
        killer->OnEnemyKilled();
    }
    GetScene().Destroy(bot.Get());
    if (enemies.empty()) {
        // FSM reacts to this in the game state alone; after a loss, bots finishing one another off
        // change nothing.
        SendEvent("win");
        return;
    }
    if (!player && enemies.size() == 1 && enemies[0]) {
        if (CharacterController* last = enemies[0]->GetComponentInChildren<CharacterController>(true)) {
            last->OnWinning();
        }
    }
}

void Game::OnPlayerFalling() {
    if (gameCamera) {
        gameCamera->StopFollowingObject();
    }
}

// With 3 ranks of 5 levels, level 7 gives 7 / 5 = 1, the second title; from level 15 on the last
// title stays. No ranks or a span below 1 gives an empty title, which also avoids dividing by
// zero.
std::string Game::RankTitle(int level, const std::vector<std::string>& ranks, int levelsPerRank) {
    const int n = static_cast<int>(ranks.size());
    if (n == 0 || levelsPerRank < 1) {
        return std::string();
    }
    if (level < n * levelsPerRank) {
        return ranks[(level / levelsPerRank) % n];
    }
    return ranks[n - 1];
}

// Gives the position inside the current rank. With 3 ranks of 5 levels, level 7 gives 2. From
// level 15 on the last rank is open-ended and the cycle is 5 * 2 = 10 long, so 15 gives 5 and 20
// gives 0. Fewer than two ranks are handled first, since rankCount - 1 could be 0 and the
// remainder undefined.
int Game::RankedLevel(int level, int rankCount, int levelsPerRank) {
    if (rankCount < 2 || levelsPerRank < 1) {
        return levelsPerRank >= 1 ? level % levelsPerRank : level;
    }
    if (level < rankCount * levelsPerRank) {
        return level % levelsPerRank;
    }
    return level % (levelsPerRank * (rankCount - 1));
}

std::string Game::GetRank() const { return RankTitle(_level, ranks, numLevelesPerRank); }

int Game::GetRankedLevel() const { return RankedLevel(_level, static_cast<int>(ranks.size()), numLevelesPerRank); }

void Game::SavePlayerName(const std::string& name) {
    _playerName = name;
    if (engine::PreferencesStore* store = GameServices::Of(GetEngine()).preferences) {
        store->SetString(KEY_PLAYER_NAME, name);
    }
    SaveStore();
}

// An index out of range is ignored. The spare colours are rebuilt from the full list, so the
// colour chosen before becomes free for bots again.
void Game::SetPlayerColour(int index) {
    if (index < 0 || index >= static_cast<int>(characterColours.size())) {
        return;
    }
    currentPlayerColourIndex = index;
    if (CharacterController* controller = PlayerController()) {
        controller->SetColours(characterColours[index]);
    }
    remainingColours = characterColours;
    remainingColours.erase(remainingColours.begin() + index);
}

void Game::SetPreviousPlayerColour() {
    const int count = static_cast<int>(characterColours.size());
    if (count == 0) {
        return;
    }
    SetPlayerColour(currentPlayerColourIndex == 0 ? count - 1 : currentPlayerColourIndex - 1);
}

void Game::SetNextPlayerColour() {
    const int count = static_cast<int>(characterColours.size());
    if (count == 0) {
        return;
    }
    SetPlayerColour(currentPlayerColourIndex >= count - 1 ? 0 : currentPlayerColourIndex + 1);
}

void Game::DebugKillAllEnemies() {
    while (!enemies.empty()) {
        const size_t before = enemies.size();
        OnEnemyKilled(enemies.front().Get());
        if (enemies.size() == before) {
            // An entry without a character (already gone): drop it so the loop ends.
            enemies.erase(enemies.begin());
            // OnEnemyKilled returned early for this entry, so the win has to be sent here.
            if (enemies.empty()) {
                SendEvent("win");
            }
        }
    }
}

void Game::DebugKillPlayer() { SendEvent("lose"); }

void Game::ShowInterstitial(const std::string& e) { SendEvent(e); }

// Picks the first flag whose name contains the country, so the order of flags decides when several
// match. An empty country has to be refused, since it would be found in any name.
std::shared_ptr<engine::Sprite> Game::GetFlagForCountry(const std::string& country) const {
    if (country.empty()) {
        return nullptr;
    }
    for (const std::shared_ptr<engine::Sprite>& flag : flags) {
        if (flag && flag->Name().find(country) != std::string::npos) {
            return flag;
        }
    }
    return nullptr;
}

engine::Routine Game::SpawnEnemies() {
    engine::Log& log = GetEngine().GetLog();
    Arena* arenaComponent = GetArena();
    if (arenaComponent == nullptr) {
        log.Error("Arena is null - can't spawn enemies");
        co_return;
    }
    // Too few locations is not fatal: the loop below stops once they run out, leaving fewer bots.
    if (static_cast<int>(arenaComponent->spawnLocations.size()) < numEnemies) {
        log.Error("Less number of spawn locations than enemies!!");
        co_await engine::NextFrame{};
    }
    // The arena may have been replaced while waiting.
    arenaComponent = GetArena();
    if (arenaComponent == nullptr) {
        co_return;
    }
    // A separate list, so that used locations can be struck off without touching the arena.
    std::vector<Ref<GameObject>> freeLocations;
    for (const Ref<GameObject>& location : arenaComponent->spawnLocations) {
        if (location) {
            freeLocations.push_back(location);
        }
    }
    const std::vector<EnemiesInfo::EnemyInfo> infos = enemiesInfo->GetEnemyInfos(numEnemies);
    const engine::Time& time = GetEngine().GetTime();
    engine::Random& random = GetEngine().GetRandom();
    const double start = time.RealtimeSinceStartup();
    // InitialiseLevel destroys the old bots but leaves their entries here.
    enemies.clear();
    for (int i = 0; i < numEnemies; ++i) {
        // Locations of an arena replaced meanwhile are gone.
        std::erase_if(freeLocations, [](const Ref<GameObject>& location) { return !location; });
        if (freeLocations.empty()) {
            co_return;
        }
        const double t = time.RealtimeSinceStartup();
        GameObject* bot = GetScene().Instantiate(enemyTemplate, enemiesContainer.Get(), false);
        if (bot == nullptr) {
            co_return;
        }
        CharacterController* controller = bot->GetComponentInChildren<CharacterController>(true);
        if (controller != nullptr) {
            // GetEnemyInfos returns one entry per requested bot, so infos[i] exists for each i.
            controller->SetCharacterName(infos[i].name);
            if (!remainingColours.empty()) {
                controller->SetColours(remainingColours[0]);
            }
        }
        if (std::shared_ptr<engine::Sprite> picture = GetFlagForCountry(infos[i].country)) {
            if (Enemy* enemy = bot->GetComponentInChildren<Enemy>(true); enemy != nullptr && enemy->countryFlag) {
                enemy->countryFlag->SetSprite(picture);
            }
        }
        const int index = random.Range(0, static_cast<int>(freeLocations.size()));
        bot->GetTransform().SetPosition(freeLocations[index]->GetTransform().Position());
        freeLocations.erase(freeLocations.begin() + index);
        if (!remainingColours.empty()) {
            remainingColours.erase(remainingColours.begin());
        }
        enemies.push_back(bot);
        // Divides the time left by the bots left. With 3 seconds and 5 bots the first wait is at
        // most 0.6; at 1.5 seconds with 2 left it is at most 0.75. Each wait thus takes no more
        // than its share, and spawning fits in timeToStart unless frames run long; max covers a
        // budget already overrun.
        const float bound = static_cast<float>((timeToStart - (t - start)) / (numEnemies - i));
        const float delay = random.Range(0.0f, std::max(0.0f, bound));
        if (GameUI* ui = Singleton::Get<GameUI>(GetEngine())) {
            ui->CharacterLoaded();
        }
        co_await engine::WaitForSeconds{delay};
    }
}

engine::Routine Game::DisplayFireworks() {
    if (!gameCamera || fireworkTemplates.empty()) {
        co_return;
    }
    GameObject* area = gameCamera->fireworksArea.Get();
    if (area == nullptr) {
        co_return;
    }
    const Vector3 h = gameCamera->GetFireworksArenaBounds() * 0.5f;
    engine::Random& random = GetEngine().GetRandom();
    for (int i = 0; i < 6; ++i) {
        // The area may go away with the camera while the routine waits.
        if (!gameCamera || !gameCamera->fireworksArea) {
            co_return;
        }
        const std::string& name = fireworkTemplates[random.Range(0, static_cast<int>(fireworkTemplates.size()))];
        GameObject* firework = GetScene().Instantiate(name, gameCamera->fireworksArea.Get(), false);
        if (firework != nullptr) {
            const float x = random.Range(h.x - 1, h.x);
            const float y = random.Range(h.y - 1, h.y);
            const float z = random.Range(h.z - 1, h.z);
            firework->GetTransform().SetLocalPosition(Vector3(x, y, z));
            // Recorded so that the return to the front end can destroy it.
            fireworks.push_back(firework);
        }
        co_await engine::WaitForSeconds{random.Range(0.0f, 1.0f)};
    }
}

} // namespace game
