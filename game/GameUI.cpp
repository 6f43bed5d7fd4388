/*
 * Drives the screens from the state name held by Game. Start looks Game up, gives the
 * StateController a condition with a show and a hide action for each panel, and attaches the
 * button and name field handlers; Update then runs that controller and copies the game's figures
 * into the texts. Input travels the other way, as events and calls on Game. The loading panel has
 * its own path: ShowTutorial(true) builds unfilled slots, CharacterLoaded fills one per call, and
 * ShowTutorial(false) puts the panel away and starts the opening effect.
 */
#include "game/GameUI.h"

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/Fader.h"
#include "game/Future.h"
#include "game/Game.h"
#include "game/Helpers.h"
#include "game/PlayerUI.h"

namespace game {

using engine::GameObject;
using engine::Ref;

namespace {
// The state read when there is no game.
const std::string NO_STATE;
} // namespace

// An unset reference is skipped, and SetActive is called only on a real change, so Update can call
// this every frame.
void GameUI::Show(const Ref<GameObject>& object, bool show) {
    if (object && object->ActiveSelf() != show) {
        object->SetActive(show);
    }
}

// Compares the text object as well as the number. A fresh cache holds number 0 but no text, so a
// first count of 0 still differs and "Kills: 0" gets written; comparing the number alone would
// leave the template's text in place.
void GameUI::ShowNumber(NumberText& shown, engine::Text* text, const char* label, int number) {
    if (text == nullptr || (shown.text.Get() == text && shown.number == number)) {
        return;
    }
    text->SetText(label + std::to_string(number));
    shown = {text, number};
}

void GameUI::Awake() { Singleton::Awake(); }

void GameUI::Start() {
    // Singletons enter the registry in their Awake, so the lookup waits for Start.
    gameController = Singleton::Get<Game>(GetEngine());
    // Returns a reference, so the fallback has to be an object that outlives the call; a temporary
    // string here would dangle. Each condition below keeps its own copy of this lambda.
    auto state = [this]() -> const std::string& { return gameController ? gameController->CurrentState() : NO_STATE; };
    controller.Add([state]() { return state() == "frontend"; }, [this]() { Show(frontEnd, true); },
                   [this]() { Show(frontEnd, false); });
    controller.Add([state]() { return state() == "game"; }, [this]() { Show(game, true); },
                   [this]() { Show(game, false); });
    // Both endings share this panel; what differs between them is set in Update, apart from
    // killedBy, which has its own condition below.
    controller.Add([state]() { return state() == "loss" || state() == "win"; }, [this]() { Show(levelEnd, true); },
                   [this]() { Show(levelEnd, false); });
    controller.Add([state]() { return state() == "loss"; }, [this]() { Show(killedBy, true); },
                   [this]() { Show(killedBy, false); });
    for (const Ref<GameObject>& spacer : bannerSpacers) {
        // The condition is constantly false, so the spacers are never asked to show. The reference
        // is captured by value because the loop variable is gone when the actions run.
        controller.Add([]() { return false; }, [spacer]() { Show(spacer, true); }, [spacer]() { Show(spacer, false); });
    }
    controller.Add([state]() { return state() == "loss" && ShouldAllowContinue(); },
                   [this]() {
                       if (continueText) {
                           Show(Ref<GameObject>(&continueText->GetGameObject()), true);
                       }
                   },
                   [this]() {
                       if (continueText) {
                           Show(Ref<GameObject>(&continueText->GetGameObject()), false);
                       }
                   });
    if (continueButton) {
        continueButton->GetGameObject().SetActive(false);
    }
    for (const Ref<GameObject>& spacer : iPhoneXSpacers) {
        Show(spacer, Helpers::IsIPhoneX());
    }
    if (playButton) {
        playButton->OnClick().Add(this, [this]() {
            if (gameController) {
                gameController->SendEvent("play");
            }
        });
    }
    if (restartButton) {
        restartButton->OnClick().Add(this, [this]() { OnRestart(); });
    }
    if (leftArrow) {
        leftArrow->OnClick().Add(this, [this]() {
            if (gameController) {
                gameController->SetPreviousPlayerColour();
            }
        });
    }
    if (rightArrow) {
        rightArrow->OnClick().Add(this, [this]() {
            if (gameController) {
                gameController->SetNextPlayerColour();
            }
        });
    }
    if (winDebug) {
        if (engine::Button* button = winDebug->GetComponentInChildren<engine::Button>(true)) {
            button->OnClick().Add(this, [this]() {
                if (gameController) {
                    gameController->DebugKillAllEnemies();
                }
            });
        }
    }
    if (loseDebug) {
        if (engine::Button* button = loseDebug->GetComponentInChildren<engine::Button>(true)) {
            button->OnClick().Add(this, [this]() {
                if (gameController) {
                    gameController->DebugKillPlayer();
                }
            });
        }
    }
    if (playerName) {
        if (gameController) {
            // Filled without notifying, so putting the stored name in the field does not count as
            // an edit and save it again.
            playerName->SetTextWithoutNotify(gameController->PlayerName());
        }
        playerName->OnEndEdit().Add(this, [this](const std::string& text) { SubmitName(text); });
    }
}

void GameUI::OnDestroy() {
    // The buttons may outlive this component: take the handlers that point at it away.
    for (engine::Button* button : {playButton.Get(), restartButton.Get(), leftArrow.Get(), rightArrow.Get()}) {
        if (button != nullptr) {
            // Repeats until Remove finds nothing more under this key, so several handlers on one
            // button would all go.
            while (button->OnClick().Remove(static_cast<const void*>(this))) {
            }
        }
    }
    for (const Ref<GameObject>& debug : {winDebug, loseDebug}) {
        if (debug) {
            // The same lookup as in Start, since the debug references name the holding object and
            // not the button itself.
            if (engine::Button* button = debug->GetComponentInChildren<engine::Button>(true)) {
                while (button->OnClick().Remove(static_cast<const void*>(this))) {
                }
            }
        }
    }
    if (playerName) {
        while (playerName->OnEndEdit().Remove(static_cast<const void*>(this))) {
        }
    }
    Singleton::OnDestroy();
}

// Sends "home" once per round: further clicks are dropped until Update sees the "game" state and
// clears the flag. The flag is set even when there is no Game to send to.
void GameUI::OnRestart() {
    if (restartButtonAlreadyClicked) {
        return;
    }
    if (gameController) {
        gameController->SendEvent("home");
    }
    restartButtonAlreadyClicked = true;
}

void GameUI::SubmitName(const std::string& text) {
    if (gameController) {
        gameController->SavePlayerName(text);
    }
}

void GameUI::Update() {
    // Runs before the null check, so the panel conditions are still evaluated without a Game; the
    // texts below need one.
    controller.Update();
    Game* g = gameController.Get();
    if (g == nullptr) {
        return;
    }
    if (rank) {
        rank->SetText(g->GetRank());
    }
    // The ranked level counts from 0 and is shown from 1: level 0 reads "Level 1".
    ShowNumber(_levelShown, level.Get(), "Level ", g->GetRankedLevel() + 1);
    ShowNumber(_totalKillsShown, totalKills.Get(), "Total kills: ", g->TotalKills());
    ShowNumber(_killsShown, kills.Get(), "Kills: ", g->Kills());
    ShowNumber(_endRankShown, endRank.Get(), "Rank: ", g->Rank());
    ShowNumber(_endKillsShown, endKills.Get(), "Kills: ", g->Kills());
    const std::string& state = g->CurrentState();
    if (state == "loss") {
        if (killedBy) {
            if (engine::Text* text = killedBy->GetComponentInChildren<engine::Text>(true)) {
                text->SetText("Killed by " + g->PlayerKilledBy());
            }
        }
        if (banner) {
            banner->SetSprite(defeatBanner);
        }
        Show(victoryText, false);
        Show(defeatText, true);
        Show(tipsContainer, true);
        if (!tips.empty()) {
            // The loss count picks the tip, so it stays the same while the screen is up and moves
            // on with the next loss. With 3 tips and 7 losses, 7 % 3 shows tips[1]. The emptiness
            // check above keeps the modulo from dividing by zero.
            const size_t shown = static_cast<size_t>(g->GetNumberOfLosses()) % tips.size();
            for (size_t i = 0; i < tips.size(); ++i) {
                Show(tips[i], i == shown);
            }
        }
    } else if (state == "win") {
        if (banner) {
            banner->SetSprite(victoryBanner);
        }
        Show(victoryText, true);
        Show(defeatText, false);
        Show(tipsContainer, false);
    }
    if (state == "game") {
        restartButtonAlreadyClicked = false;
    }
    // The time must be above zero because it is the divisor below.
    if (continueProgress && g->ContinueTime() > 0) {
        const double now = GetEngine().GetTime().RealtimeSinceStartup();
        // The gauge drains from 1 to 0. With a timestamp of 10, a continue time of 5 and the clock
        // at 12, it stands at 1 - 2/5 = 0.6.
        continueProgress->SetFillAmount(static_cast<float>(1 - (now - g->ContinueTimestamp()) / g->ContinueTime()));
    }
}

void GameUI::ShowTutorial(bool show) {
    // May be called before Start has set gameController, so it falls back to the registry.
    Game* g = gameController ? gameController.Get() : Singleton::Get<Game>(GetEngine());
    const bool allowDebug = g != nullptr && g->allowDebug;
    Show(tutorial, show);
    Show(winDebug, !show && allowDebug);
    if (show) {
        Show(loseDebug, false);
        if (players) {
            // Works on a copy of the child list, which destroying children would otherwise change
            // during the loop. They go immediately because CharacterLoaded counts the slots under
            // players, and leftovers would shift that count.
            std::vector<GameObject*> children = players->Children();
            for (GameObject* child : children) {
                GetScene().DestroyImmediate(child);
            }
            // One slot per enemy plus one for the player: 3 enemies give 4 slots.
            const int slots = (g != nullptr ? g->numEnemies : 0) + 1;
            for (int i = 0; i < slots; ++i) {
                if (GameObject* slot = GetScene().Instantiate(playerUITemplate, players.Get(), false)) {
                    if (PlayerUI* ui = slot->GetComponentInChildren<PlayerUI>(true)) {
                        ui->SetLoadedPlayer(false);
                    }
                }
            }
        }
        Show(waitingForPlayers, true);
        if (waitingForPlayersText) {
            waitingForPlayersText->SetText("Waiting for players");
        }
        return;
    }
    Show(loseDebug, allowDebug);
    if (!startFXTemplate.empty()) {
        if (GameObject* fx = GetScene().Instantiate(startFXTemplate)) {
            if (engine::Camera* camera = engine::Camera::Main(GetScene())) {
                fx->SetParent(&camera->GetGameObject(), true);
            }
            // The effect may hang from the camera and disappear with it, so the callback holds a
            // Ref and tests it before destroying. It captures the scene directly and does not need
            // this component.
            Ref<GameObject> doomed(fx);
            engine::Scene* scene = &GetScene();
            Future(*this, 2, [doomed, scene]() {
                if (doomed) {
                    scene->Destroy(doomed.Get());
                }
            });
        }
    }
    // From the second play on, the panel disappears at once; only the first play fades it out,
    // together with the tip that CharacterLoaded brings up in that play alone.
    if (g != nullptr && g->Plays() != 0) {
        Show(waitingForPlayers, false);
        return;
    }
    for (const Ref<GameObject>& panel : {waitingForPlayers, tipContainer}) {
        if (panel) {
            if (Fader* fader = panel->GetComponent<Fader>()) {
                fader->FadeOut(0.5f);
            } else {
                Show(panel, false);
            }
        }
    }
}

void GameUI::CharacterLoaded() {
    if (!players) {
        return;
    }
    std::vector<PlayerUI*> slots = players->GetComponentsInChildren<PlayerUI>(true);
    // Starts past the end, so when every slot is already loaded neither branch below matches and
    // nothing changes.
    size_t i = slots.size();
    for (size_t s = 0; s < slots.size(); ++s) {
        if (!slots[s]->Loaded()) {
            slots[s]->SetLoadedPlayer(true);
            i = s;
            break;
        }
    }
    Game* g = gameController ? gameController.Get() : Singleton::Get<Game>(GetEngine());
    const int count = static_cast<int>(slots.size());
    // The index is that of the slot just filled. With 4 slots, filling the second (index 1 = 4 -
    // 3) swaps the tutorial for the tip on a first play, and filling the fourth (index 3) writes
    // "Ready". With fewer than 3 slots the tip is never reached.
    if (static_cast<int>(i) == count - 1) {
        if (waitingForPlayersText) {
            waitingForPlayersText->SetText("Ready");
        }
    } else if (static_cast<int>(i) == count - 3 && g != nullptr && g->Plays() == 0) {
        if (tipContainer) {
            if (Fader* fader = tipContainer->GetComponent<Fader>()) {
                fader->FadeIn(0.5f);
            } else {
                Show(tipContainer, true);
            }
        }
        Show(tutorial, false);
    }
}

} // namespace game
