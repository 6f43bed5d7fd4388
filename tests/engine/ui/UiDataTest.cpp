/*
 * Checks the UI components through small scenes built in code: where rectangles land, which clicks
 * get through, how alpha and fill are limited, how text is edited and how a list is stacked. Each
 * test makes its own Engine, and those that need a canvas hang their objects below one from
 * MakeCanvas. Positions are worked out from the parent's rectangle in canvas units and then scaled
 * to the screen. The origin is at the lower left with y pointing up, so "from the top" means
 * towards smaller y.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRaycaster.h"

using namespace engine;

namespace {

// The screen is exactly twice the 540 x 960 reference resolution that MakeCanvas sets, so a canvas
// length doubles on the screen.
EngineConfig Quiet() {
    EngineConfig c;
    c.consoleLog = false;
    c.screenWidth = 1080;
    c.screenHeight = 1920;
    return c;
}

GameObject& MakeCanvas(Engine& engine) {
    GameObject& root = engine.GetScene().CreateObject("Canvas");
    root.AddComponent<RectTransform>();
    root.AddComponent<Canvas>().SetReferenceResolution({540, 960});
    return root;
}

// Anchors are fractions of the parent, and the size is added to the span between them: equal
// anchors make `size` the real size, while (0,0) to (1,1) with size zero fills the parent. The
// pivot keeps its default.
GameObject& MakeRect(Engine& engine, GameObject& parent, const char* name, Vector2 anchorMin, Vector2 anchorMax,
                     Vector2 pos, Vector2 size) {
    GameObject& o = engine.GetScene().CreateObject(name, &parent);
    RectTransform& rt = o.AddComponent<RectTransform>();
    rt.SetAnchors(anchorMin, anchorMax);
    rt.SetAnchoredPosition(pos);
    rt.SetSizeDelta(size);
    return o;
}

} // namespace

TEST(RectTransform, PlacementInTheParent) {
    struct Case {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        Rect expected; // in a 200 x 100 parent at the origin
    };
    // In "top-right corner" the anchor point is (200, 100); the position moves it to (195, 95),
    // and a pivot of (1, 1) puts the 30 x 30 box below and left of it, at (165, 65). In "stretched
    // with margins" the span of 200 x 100 shrinks by 20 x 10, leaving 10 and 5 on either side.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {20, 10}, {90, 45, 20, 10}},
        {"lower-left pivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {20, 10}, {100, 50, 20, 10}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -10}, {10, 5, 180, 90}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {30, 30}, {165, 65, 30, 30}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 8}, {0, 16}, {0, 8, 200, 16}},
    };
    for (const Case& c : cases) {
        Engine engine(Quiet());
        RectTransform& rt = engine.GetScene().CreateObject("r").AddComponent<RectTransform>();
        rt.SetAnchors(c.anchorMin, c.anchorMax);
        rt.SetPivot(c.pivot);
        rt.SetAnchoredPosition(c.anchoredPosition);
        rt.SetSizeDelta(c.sizeDelta);
        EXPECT_EQ(rt.PlaceIn(Rect(0, 0, 200, 100)), c.expected) << c.name;
    }
}

TEST(RectTransform, OffsetsMoveOneCornerOnly) {
    Engine engine(Quiet());
    RectTransform& rt = engine.GetScene().CreateObject("r").AddComponent<RectTransform>();
    rt.SetAnchors({0, 0}, {1, 1});
    rt.SetSizeDelta({0, 0});
    rt.SetOffsetMin({10, 20});
    EXPECT_EQ(rt.OffsetMin(), Vector2(10, 20));
    EXPECT_EQ(rt.OffsetMax(), Vector2(0, 0));
    // The lower-left corner moved in by (10, 20) while the upper-right stayed, so the size drops
    // to 90 x 80. Moving the other corner by (-5, -5) then gives 85 x 75 from the same origin.
    EXPECT_EQ(rt.PlaceIn(Rect(0, 0, 100, 100)), Rect(10, 20, 90, 80));
    rt.SetOffsetMax({-5, -5});
    EXPECT_EQ(rt.OffsetMin(), Vector2(10, 20));
    EXPECT_EQ(rt.PlaceIn(Rect(0, 0, 100, 100)), Rect(10, 20, 85, 75));
}

TEST(Canvas, ScreenRectsScaleFromTheReferenceResolution) {
    Engine engine(Quiet());
    GameObject& canvas = MakeCanvas(engine);
    EXPECT_FLOAT_EQ(canvas.GetComponent<Canvas>()->ScaleFactor(), 2.0f);
    GameObject& panel = MakeRect(engine, canvas, "panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50});
    // The screen centre is (540, 960) and the panel measures 200 x 100 there, hence 540 - 100 and
    // 960 - 50. In canvas units the centre is (270, 480).
    EXPECT_EQ(panel.GetComponent<RectTransform>()->ScreenRect(), Rect(440, 910, 200, 100));
    EXPECT_EQ(panel.GetComponent<RectTransform>()->CanvasRect(), Rect(220, 455, 100, 50));
    // A child scaled to half about its centre.
    GameObject& icon = MakeRect(engine, panel, "icon", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    icon.GetTransform().SetLocalScale({0.5f, 0.5f, 1});
    // The icon fills the panel's 200 x 100 and is halved about the same centre, so it begins at
    // 540 - 50 and 960 - 25.
    EXPECT_EQ(icon.GetComponent<RectTransform>()->ScreenRect(), Rect(490, 935, 100, 50));
    EXPECT_EQ(Canvas::RootCanvases(engine.GetScene()).size(), 1u);
}

TEST(Widgets, ButtonsClickOnlyWhenUsable) {
    Engine engine(Quiet());
    GameObject& canvas = MakeCanvas(engine);
    GameObject& b = MakeRect(engine, canvas, "play", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50});
    b.AddComponent<Image>();
    Button& button = b.AddComponent<Button>();
    int clicks = 0;
    button.OnClick().Add([&clicks] { ++clicks; });

    struct Step {
        const char* name;
        std::function<void()> setup;
        bool clicks;
    };
    CanvasGroup& group = canvas.AddComponent<CanvasGroup>();
    // The steps build on each other: each one changes a single condition and leaves the rest as
    // the step before did, so their order matters.
    const Step steps[] = {
        {"usable", [] {}, true},
        {"not interactable", [&] { button.SetInteractable(false); }, false},
        {"back", [&] { button.SetInteractable(true); }, true},
        {"group forbids", [&] { group.SetInteractable(false); }, false},
        {"group allows", [&] { group.SetInteractable(true); }, true},
        {"inactive", [&] { b.SetActive(false); }, false},
    };
    for (const Step& s : steps) {
        s.setup();
        const int before = clicks;
        EXPECT_EQ(button.Click(), s.clicks) << s.name;
        // Besides the return value, the listener must have run exactly once or not at all.
        EXPECT_EQ(clicks - before, s.clicks ? 1 : 0) << s.name;
    }
    // The last step left the button inactive, and the pointer test needs it back.
    b.SetActive(true);
    // Pointer hits: the centre of the screen is on the button, a corner is not.
    EXPECT_EQ(UiRaycaster::ClickAt(engine.GetScene(), {540, 960}), &button);
    EXPECT_EQ(UiRaycaster::ClickAt(engine.GetScene(), {5, 5}), nullptr);
    // The button is still interactable; it merely stops being a target for the pointer.
    group.SetBlocksRaycasts(false);
    EXPECT_EQ(UiRaycaster::Raycast(engine.GetScene(), {540, 960}), nullptr);
}

TEST(Widgets, AlphaFillAndText) {
    Engine engine(Quiet());
    GameObject& canvas = MakeCanvas(engine);
    GameObject& panel = MakeRect(engine, canvas, "panel", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    GameObject& gauge = MakeRect(engine, panel, "gauge", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    Image& image = gauge.AddComponent<Image>();
    image.SetColor(Color(1, 1, 1, 0.5f));
    canvas.AddComponent<CanvasGroup>().SetAlpha(0.5f);
    panel.AddComponent<CanvasGroup>().SetAlpha(2.0f); // clamped to 1
    // Image 0.5 times canvas group 0.5 times panel group 1. Without the clamp the panel's 2.0
    // would cancel the canvas group and give 0.5.
    EXPECT_FLOAT_EQ(image.EffectiveAlpha(), 0.25f);
    image.SetFillAmount(1.5f);
    EXPECT_FLOAT_EQ(image.FillAmount(), 1.0f);
    image.SetFillAmount(-1.0f);
    EXPECT_FLOAT_EQ(image.FillAmount(), 0.0f);
    Text& t = gauge.AddComponent<Text>();
    t.SetText("Killed by Ünal");
    EXPECT_EQ(t.GetText(), "Killed by Ünal");
}

TEST(Widgets, InputFieldEditsAndEndsEditing) {
    Engine engine(Quiet());
    InputField& field = engine.GetScene().CreateObject("name").AddComponent<InputField>();
    field.SetCharacterLimit(5);
    std::vector<std::string> ended;
    int changes = 0;
    field.OnEndEdit().Add([&ended](const std::string& s) { ended.push_back(s); });
    field.OnValueChanged().Add([&changes](const std::string&) { ++changes; });

    field.TypeText("ignored"); // not focused
    EXPECT_EQ(field.GetText(), "");
    field.Focus();
    field.TypeText("Zoë");
    // Three characters are in the field and the limit is five, so only "xy" is taken and the rest
    // is dropped.
    field.TypeText("xyz!");
    EXPECT_EQ(field.GetText(), "Zoëxy"); // five code points, not five bytes
    field.Backspace();
    EXPECT_EQ(field.GetText(), "Zoëx");
    field.Backspace();
    // Removes the whole "ë", which is two bytes in UTF-8; taking a single byte would leave broken
    // text behind.
    field.Backspace();
    EXPECT_EQ(field.GetText(), "Zo");
    field.EndEdit();
    EXPECT_FALSE(field.IsFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"Zo"}));
    // Two accepted TypeText calls and three Backspace calls. A call counts once however many
    // characters it adds, and the text typed without focus does not count.
    EXPECT_EQ(changes, 5);
    field.SetTextWithoutNotify("quiet");
    EXPECT_EQ(changes, 5);
}

TEST(Widgets, LayoutGroupStacksChildrenFromTheTop) {
    Engine engine(Quiet());
    GameObject& canvas = MakeCanvas(engine);
    // Anchored to the canvas's top-left corner with its pivot there too, so the list grows
    // downwards when its height is fitted.
    GameObject& list = MakeRect(engine, canvas, "list", {0, 1}, {0, 1}, {0, 0}, {200, 0});
    list.GetComponent<RectTransform>()->SetPivot({0, 1});
    LayoutGroup& layout = list.AddComponent<LayoutGroup>();
    layout.SetSpacing(10);
    layout.SetFitContent(true);
    for (int i = 0; i < 3; ++i) {
        MakeRect(engine, list, "item", {0, 0}, {0, 0}, {0, 0}, {200, 40});
    }
    layout.Layout();
    const Rect listRect = list.GetComponent<RectTransform>()->CanvasRect();
    // Three items of 40 and two gaps of 10; the height of 0 it was created with is replaced.
    EXPECT_FLOAT_EQ(listRect.height, 140.0f);
    const Rect second = list.GetChild(1)->GetComponent<RectTransform>()->CanvasRect();
    // y is the lower edge, so the second item lies one item, one gap and its own height below the
    // top: 40 + 10 + 40.
    EXPECT_FLOAT_EQ(second.y, listRect.y + listRect.height - 90.0f);
}
