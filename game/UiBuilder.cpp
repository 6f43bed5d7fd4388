/*
 * Builds the game's whole UI in code, from small helpers up to the complete canvas. UiRect places
 * an object, UiObject and UiAt create a placed child, and UiText, UiImage and UiTextButton add
 * what it shows; BuildGameUi composes the screens from these and stores what it made in the GameUI
 * fields. Wording for hints and tips, the colours and the reference resolution come from the
 * style's JSON, while positions and sizes are fixed here in canvas units. BuildPlayerSlot
 * separately fills the root of a single roster slot.
 */
#include "game/UiBuilder.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/ContentJson.h"
#include "game/Fader.h"
#include "game/GameContent.h"
#include "game/GameUI.h"
#include "game/PlayerUI.h"
#include "game/UIPulse.h"

namespace game {

using engine::Color;
using engine::GameObject;
using engine::Vector2;
using nlohmann::json;
using SpritePtr = std::shared_ptr<engine::Sprite>;

Color UiStyle::Colour(const char* key) const { return ColorOf(texts.at("colours").at(key)); }

// Adds the RectTransform itself, so it is called once per object. The size is a delta: calls that
// stretch over the parent with anchors {0,0} to {1,1} pass 0 or a negative inset, calls at a
// single anchor pass the full width and height.
engine::RectTransform& UiRect(GameObject& object, Vector2 anchorMin, Vector2 anchorMax, Vector2 position, Vector2 size,
                              Vector2 pivot) {
    engine::RectTransform& rect = object.AddComponent<engine::RectTransform>();
    rect.SetAnchors(anchorMin, anchorMax);
    rect.SetPivot(pivot);
    rect.SetAnchoredPosition(position);
    rect.SetSizeDelta(size);
    return rect;
}

// Leaves the pivot at its default of {0.5, 0.5}, so positions given to this function and to UiAt
// are those of the object's centre.
GameObject& UiObject(engine::Scene& scene, const std::string& name, GameObject& parent, Vector2 anchorMin,
                     Vector2 anchorMax, Vector2 position, Vector2 size) {
    GameObject& object = scene.CreateObject(name, &parent);
    UiRect(object, anchorMin, anchorMax, position, size);
    return object;
}

// A centred anchor point.
GameObject& UiAt(engine::Scene& scene, const std::string& name, GameObject& parent, Vector2 anchor, Vector2 position,
                 Vector2 size) {
    return UiObject(scene, name, parent, anchor, anchor, position, size);
}

engine::Text& UiText(GameObject& object, const std::string& text, int fontSize, const Color& colour,
                     engine::FontStyle style) {
    engine::Text& label = object.AddComponent<engine::Text>();
    label.SetText(text);
    label.SetFontSize(fontSize);
    label.SetColor(colour);
    label.SetFontStyle(style);
    // Captions stretch over their whole button, so labels must not take the pointer in its place.
    label.SetRaycastTarget(false);
    return label;
}

engine::Image& UiImage(GameObject& object, const SpritePtr& sprite, const Color& colour) {
    engine::Image& image = object.AddComponent<engine::Image>();
    image.SetSprite(sprite);
    image.SetColor(colour);
    return image;
}

// The caption is a child stretched over the button, so it follows the button's size. No click
// action is attached here; the caller gets the Button and can reach its object through
// GetGameObject().
engine::Button& UiTextButton(engine::Scene& scene, const UiStyle& style, const std::string& name, GameObject& parent,
                             Vector2 anchor, Vector2 position, Vector2 size, const std::string& caption, int fontSize) {
    GameObject& object = UiAt(scene, name, parent, anchor, position, size);
    UiImage(object, style.plain, style.Colour("button"));
    engine::Button& button = object.AddComponent<engine::Button>();
    GameObject& label = UiObject(scene, name + "Text", object, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    UiText(label, caption, fontSize, style.Colour("buttonText"), engine::FontStyle::Bold);
    return button;
}

void BuildPlayerSlot(GameObject& root, const UiStyle& style) {
    // The size equals the cell size of the roster row in BuildGameUi; change both together.
    UiRect(root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {110, 110});
    engine::Image& image = UiImage(root, style.slotEmpty, Color::White());
    PlayerUI& slot = root.AddComponent<PlayerUI>();
    // The slot starts out empty: its image already shows the sprite that is also set as the
    // not-loaded one.
    slot.playerImage = &image;
    slot.loadedPlayerSprite = style.slotLoaded;
    slot.notLoadedPlayerSprite = style.slotEmpty;
}

// Meant to run once per GameUI, because tips and spacers are appended to its lists. The colours,
// "referenceResolution", "tutorial", "firstPlayTip" and "tips" are required: at() throws on a
// missing key, partway through the build.
void BuildGameUi(GameObject& root, const UiStyle& style, GameUI& ui) {
    engine::Scene& scene = root.GetScene();
    const json& texts = style.texts;
    const Color text = style.Colour("text");
    const Color panel = style.Colour("panel");
    engine::Canvas& canvas = root.AddComponent<engine::Canvas>();
    canvas.SetRenderMode(engine::Canvas::RenderMode::ScreenSpaceOverlay);
    // An array of two numbers, width first.
    const json& reference = texts.at("referenceResolution");
    canvas.SetReferenceResolution(Vector2(reference.at(0).get<float>(), reference.at(1).get<float>()));
    // The one optional setting: without it the canvas uses 0.5.
    canvas.SetMatchWidthOrHeight(texts.value("matchWidthOrHeight", 0.5f));
    UiRect(root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    // Height 1 is the top edge, so offsets from the top are negative and offsets from the bottom
    // positive. With centred pivots, the rank at -140 and 90 high covers 95 to 185 below the edge,
    // and the level at -230 and 70 high starts at 195.
    const Vector2 top{0.5f, 1}, centre{0.5f, 0.5f}, bottom{0.5f, 0};

    // Front end: rank and level at the top, name and colour in the middle, play at the bottom.
    GameObject& frontEnd = UiObject(scene, "FrontEnd", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    ui.rank =
        &UiText(UiAt(scene, "RankText", frontEnd, top, {0, -140}, {900, 90}), "", 64, text, engine::FontStyle::Bold);
    ui.level = &UiText(UiAt(scene, "LevelText", frontEnd, top, {0, -230}, {900, 70}), "", 48, text);
    ui.totalKills = &UiText(UiAt(scene, "TotalKillsText", frontEnd, top, {0, -300}, {900, 60}), "", 40, text);
    GameObject& nameField = UiAt(scene, "PlayerNameInput", frontEnd, bottom, {0, 520}, {640, 100});
    UiImage(nameField, style.plain, panel);
    engine::InputField& input = nameField.AddComponent<engine::InputField>();
    input.SetCharacterLimit(16);
    input.SetContentType(engine::InputField::ContentType::Name);
    input.SetPlaceholder("Your name");
    // The -40 leaves 20 units free on each side: the text is 600 wide inside the 640 field.
    input.SetTextComponent(
        &UiText(UiObject(scene, "PlayerNameText", nameField, {0, 0}, {1, 1}, {0, 0}, {-40, 0}), "", 44, text));
    ui.playerName = &input;
    // The arrows are 140 wide and centred 380 from the middle, so 620 units between them stay
    // free.
    ui.leftArrow = &UiTextButton(scene, style, "LeftArrowButton", frontEnd, centre, {-380, -60}, {140, 140}, "<", 72);
    ui.rightArrow = &UiTextButton(scene, style, "RightArrowButton", frontEnd, centre, {380, -60}, {140, 140}, ">", 72);
    engine::Button& play = UiTextButton(scene, style, "PlayButton", frontEnd, bottom, {0, 300}, {560, 170}, "PLAY", 80);
    // With the default MaxScale of 1.05, the 560 wide button grows to 588 at the peak of each
    // pulse.
    play.GetGameObject().AddComponent<UIPulse>();
    ui.playButton = &play;
    ui.frontEnd = &frontEnd;

    // In play: the kill counter, the tutorial hint, the roster panel and the first-play tip.
    GameObject& inGame = UiObject(scene, "Game", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    ui.kills =
        &UiText(UiAt(scene, "KillsText", inGame, top, {0, -120}, {600, 80}), "", 56, text, engine::FontStyle::Bold);
    GameObject& tutorial = UiAt(scene, "Tutorial", inGame, bottom, {0, 360}, {960, 90});
    UiText(tutorial, texts.at("tutorial").get<std::string>(), 44, text);
    // The object is stored rather than its label, so the whole hint can be switched on and off.
    ui.tutorial = &tutorial;
    GameObject& waiting = UiAt(scene, "WaitingForPlayers", inGame, centre, {0, 380}, {960, 300});
    UiImage(waiting, style.plain, panel);
    waiting.AddComponent<Fader>();
    ui.waitingForPlayersText =
        &UiText(UiAt(scene, "WaitingForPlayersText", waiting, top, {0, -50}, {900, 70}), "", 48, text);
    GameObject& slots = UiAt(scene, "Players", waiting, bottom, {0, 100}, {900, 120});
    // Lays the slots out side by side: seven take 7 * 110 + 6 * 16 = 866 of the 900 units, an
    // eighth would need 992. The row is created without slots.
    engine::LayoutGroup& row = slots.AddComponent<engine::LayoutGroup>();
    row.SetKind(engine::LayoutGroup::Kind::Horizontal);
    row.SetSpacing(16);
    row.SetCellSize(Vector2(110, 110));
    ui.players = &slots;
    ui.waitingForPlayers = &waiting;
    GameObject& tip = UiAt(scene, "TipContainer", inGame, centre, {0, 120}, {900, 120});
    UiImage(tip, style.plain, panel);
    tip.AddComponent<Fader>();
    UiText(UiObject(scene, "TipText", tip, {0, 0}, {1, 1}, {0, 0}, {-40, 0}),
           texts.at("firstPlayTip").get<std::string>(), 40, text);
    // Switched off on its own and not just through its screen, so that activating the Game screen
    // does not bring the tip up with it.
    tip.SetActive(false);
    ui.tipContainer = &tip;
    // The debug buttons each sit in a holder, and ui keeps the holder, not the button. The holders
    // are 90 high and 100 apart, which leaves a gap of 10.
    GameObject& winDebug = UiAt(scene, "WinDebug", inGame, {1, 1}, {-130, -260}, {200, 90});
    UiTextButton(scene, style, "WinDebugButton", winDebug, centre, {0, 0}, {200, 90}, "WIN", 36);
    GameObject& loseDebug = UiAt(scene, "LoseDebug", inGame, {1, 1}, {-130, -360}, {200, 90});
    UiTextButton(scene, style, "LoseDebugButton", loseDebug, centre, {0, 0}, {200, 90}, "LOSE", 36);
    winDebug.SetActive(false);
    loseDebug.SetActive(false);
    ui.winDebug = &winDebug;
    ui.loseDebug = &loseDebug;
    ui.game = &inGame;

    // Level end: banner and heading, counters, who did it, a tip after a loss, restart.
    GameObject& end = UiObject(scene, "LevelEnd", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    GameObject& bannerObject = UiAt(scene, "Banner", end, top, {0, -320}, {900, 260});
    // Starts with the victory sprite; both sprites are handed to ui so that the banner can be
    // swapped.
    ui.banner = &UiImage(bannerObject, style.victoryBanner, Color::White());
    ui.victoryBanner = style.victoryBanner;
    ui.defeatBanner = style.defeatBanner;
    GameObject& victory = UiAt(scene, "VictoryText", bannerObject, centre, {0, 0}, {880, 200});
    UiText(victory, "VICTORY!", 96, text, engine::FontStyle::Bold);
    GameObject& defeat = UiAt(scene, "DefeatText", bannerObject, centre, {0, 0}, {880, 200});
    UiText(defeat, "DEFEAT", 96, text, engine::FontStyle::Bold);
    // Both headings lie on the same spot of the banner and neither is hidden here, so whoever
    // shows this screen has to leave just one active.
    ui.victoryText = &victory;
    ui.defeatText = &defeat;
    // The counters sit below the middle: the camera keeps the winner there, under its flag and the fireworks.
    ui.endRank =
        &UiText(UiAt(scene, "EndRankText", end, centre, {0, -200}, {800, 90}), "", 64, text, engine::FontStyle::Bold);
    ui.endKills = &UiText(UiAt(scene, "EndKillsText", end, centre, {0, -290}, {800, 80}), "", 52, text);
    GameObject& killedBy = UiAt(scene, "KilledBy", end, centre, {0, -370}, {900, 80});
    UiText(UiObject(scene, "KilledByText", killedBy, {0, 0}, {1, 1}, {0, 0}, {0, 0}), "", 44, text);
    // Only the holder is stored; the label that names the killer is its child "KilledByText".
    ui.killedBy = &killedBy;
    GameObject& tips = UiAt(scene, "TipsContainer", end, centre, {0, 60}, {940, 160});
    UiImage(tips, style.plain, panel);
    int tipIndex = 0;
    // Each line becomes its own object, Tip0, Tip1 and so on, all stacked over the same panel and
    // all left active. ui.tips keeps the order of the JSON array; an empty array leaves the list
    // as it was.
    for (const json& line : texts.at("tips")) {
        GameObject& tipObject =
            UiObject(scene, "Tip" + std::to_string(tipIndex++), tips, {0, 0}, {1, 1}, {0, 0}, {-40, 0});
        UiText(tipObject, line.get<std::string>(), 38, text);
        ui.tips.emplace_back(&tipObject);
    }
    ui.tipsContainer = &tips;
    ui.restartButton = &UiTextButton(scene, style, "RestartButton", end, bottom, {0, 300}, {560, 170}, "MENU", 64);
    GameObject& continueText = UiAt(scene, "ContinueText", end, bottom, {0, 560}, {800, 70});
    ui.continueText = &UiText(continueText, "Continue?", 48, text);
    ui.continueButton =
        &UiTextButton(scene, style, "ContinueButton", end, bottom, {0, 480}, {420, 120}, "WATCH AD", 44);
    // The bar covers 390 to 410 above the bottom edge, in the gap between the restart button,
    // which ends at 385, and the continue button, which starts at 420.
    GameObject& progress = UiAt(scene, "ContinueProgress", end, bottom, {0, 400}, {420, 20});
    ui.continueProgress = &UiImage(progress, style.plain, style.Colour("chargeFill"));
    // The filled type lets the bar be drawn in part, as a progress display needs.
    ui.continueProgress->SetType(engine::Image::Type::Filled);
    progress.SetActive(false);
    ui.levelEnd = &end;

    // Layout spacers for notched screens and banner ads: hidden on every device here.
    GameObject& notch = UiAt(scene, "IPhoneXSpacer", root, top, {0, -40}, {10, 80});
    GameObject& adSpacer = UiAt(scene, "BannerSpacer", root, bottom, {0, 60}, {10, 120});
    ui.iPhoneXSpacers.emplace_back(&notch);
    ui.bannerSpacers.emplace_back(&adSpacer);

    // Templates are handed over by name; no slot or effect is created here.
    ui.playerUITemplate = GameContent::PLAYER_SLOT_TEMPLATE;
    ui.startFXTemplate = "FX/Start";
    // The front end is the one screen left active once the build is done.
    inGame.SetActive(false);
    end.SetActive(false);
}

} // namespace game
