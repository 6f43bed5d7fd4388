/*
 * Declares the component that ties the UI objects to Game. The template fills the public
 * references, and the code tests each Ref before using it, so a template may leave some unset. The
 * private part holds the panel conditions, the link to Game and what the number texts last
 * displayed.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "game/Singleton.h"
#include "game/StateController.h"

namespace engine {
class Button;
class GameObject;
class Image;
class InputField;
class Sprite;
class Text;
} // namespace engine

namespace game {

class Game;

// Switches the screens with the game's state and fills their texts; wires the buttons and the name field.
class GameUI : public Singleton {
public:
    // Set by the UI template.
    engine::Ref<engine::Text> rank, level, totalKills, kills;
    engine::Ref<engine::Text> endRank, endKills;
    engine::Ref<engine::GameObject> killedBy;
    engine::Ref<engine::Button> playButton, restartButton;
    engine::Ref<engine::GameObject> frontEnd, game, levelEnd;
    engine::Ref<engine::Image> banner;
    std::shared_ptr<engine::Sprite> victoryBanner, defeatBanner;
    engine::Ref<engine::GameObject> victoryText, defeatText;
    engine::Ref<engine::GameObject> tipsContainer;
    // One of these is visible after a loss, chosen by the number of losses; the list may be empty.
    std::vector<engine::Ref<engine::GameObject>> tips;
    engine::Ref<engine::InputField> playerName;
    engine::Ref<engine::Button> leftArrow, rightArrow;
    engine::Ref<engine::GameObject> tutorial;
    engine::Ref<engine::GameObject> waitingForPlayers;
    engine::Ref<engine::Text> waitingForPlayersText;
    engine::Ref<engine::GameObject> players;
    // Instantiated under players once per expected character; its PlayerUI is what CharacterLoaded
    // looks for.
    std::string playerUITemplate;
    engine::Ref<engine::GameObject> winDebug, loseDebug;
    // Left empty, no opening effect is created.
    std::string startFXTemplate;
    engine::Ref<engine::GameObject> tipContainer;
    std::vector<engine::Ref<engine::GameObject>> iPhoneXSpacers, bannerSpacers;
    engine::Ref<engine::Text> continueText;
    engine::Ref<engine::Button> continueButton;
    engine::Ref<engine::Image> continueProgress;

    // True opens the loading panel and rebuilds its slots; false closes it for play.
    void ShowTutorial(bool show);
    // Call once per arriving character, after ShowTutorial(true) has made the slots.
    void CharacterLoaded();
    bool RestartButtonAlreadyClicked() const { return restartButtonAlreadyClicked; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    // Fixed at false, so the condition that would show continueText never holds.
    static bool ShouldAllowContinue() { return false; }
    void SubmitName(const std::string& text);
    static void Show(const engine::Ref<engine::GameObject>& object, bool show);
    void OnRestart();

    // A text showing a number after a label: written only when the number (or the text) changes, not at
    // every frame.
    struct NumberText {
        engine::Ref<engine::Text> text;
        int number = 0;
    };
    static void ShowNumber(NumberText& shown, engine::Text* text, const char* label, int number);

    StateController controller;
    engine::Ref<Game> gameController;
    // Set by the first restart click and cleared while the state is "game".
    bool restartButtonAlreadyClicked = false;
    // One cache per text: kills and endKills show the same number on different objects and must
    // not share one.
    NumberText _levelShown, _totalKillsShown, _killsShown, _endRankShown, _endKillsShown;
};

} // namespace game
