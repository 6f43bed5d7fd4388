/*
 * Runs the desktop frontend with a real window and checks what reaches the screen, the engine's
 * input and the frame loop. The fixture opens the window and builds a scene with a camera, a
 * light, meshes, particles and a canvas. Tests run frames and then look at screenshot pixels, or
 * push SDL events and look at the click count and text that the fixture's handlers record. A
 * pushed event waits in SDL's queue, so frames must run between a push and the check of its
 * effect.
 */
#include "engine/core/Engine.h"
#include "engine/frontend/desktop/DesktopFrontend.h"
#include "engine/frontend/desktop/PngFile.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using namespace engine;
using engine::desktop::DesktopFrontend;
using engine::desktop::PngFile;
using engine::desktop::RgbaImage;
using engine::desktop::WindowSettings;

namespace {

// Spread of the pixels' brightness: a blank or single-colour frame has next to none.
double LumaVariance(const RgbaImage& image) {
    // The variance is the mean of the squares minus the square of the mean, gathered in one pass
    // with alpha left out. Half black and half white gives 32512.5 - 16256.25 = 16256.25, while a
    // flat colour gives about 0. The image needs at least one pixel, because the sums are divided
    // by the count.
    double sum = 0, sumSq = 0;
    const size_t n = image.pixels.size() / 4;
    for (size_t i = 0; i < n; ++i) {
        const double y =
            0.299 * image.pixels[i * 4] + 0.587 * image.pixels[i * 4 + 1] + 0.114 * image.pixels[i * 4 + 2];
        sum += y;
        sumSq += y * y;
    }
    const double mean = sum / static_cast<double>(n);
    return sumSq / static_cast<double>(n) - mean * mean;
}

// Rows follow one another with four bytes a pixel, so in a picture 640 wide the point (3, 2)
// starts at byte (2 * 640 + 3) * 4 = 5132. The point is not checked against the size; callers must
// keep it inside the picture.
std::array<uint8_t, 3> PixelAt(const RgbaImage& image, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * image.width + x) * 4;
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}

// One anchor serves as both minimum and maximum, which pins the object to a single point of its
// parent instead of stretching it between two.
RectTransform& UiObject(Scene& scene, const char* name, GameObject* parent, Vector2 anchor, Vector2 position,
                        Vector2 size) {
    GameObject& o = scene.CreateObject(name, parent);
    RectTransform& r = o.AddComponent<RectTransform>();
    r.SetAnchors(anchor, anchor);
    r.SetAnchoredPosition(position);
    r.SetSizeDelta(size);
    return r;
}

// Queues a mouse event for a later frame to handle. Any type other than motion is filled in as a
// left-button event, and it counts as pressed only for SDL_MOUSEBUTTONDOWN. Coordinates are window
// points and lose their fractions.
void PushMouse(Uint32 type, float x, float y) {
    // Zeroing leaves the mouse id at 0, which differs from SDL_TOUCH_MOUSEID, the id SDL gives to
    // mouse events made from touches.
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        // The display's own pointer goes there too, so its motion events cannot pull the click away.
        if (SDL_Window* window = SDL_GL_GetCurrentWindow())
            SDL_WarpMouseInWindow(window, static_cast<int>(x), static_cast<int>(y));
        e.motion.x = static_cast<Sint32>(x);
        e.motion.y = static_cast<Sint32>(y);
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = static_cast<Sint32>(x);
        e.button.y = static_cast<Sint32>(y);
    }
    // SDL copies the event into its queue, so the local variable may go out of scope.
    SDL_PushEvent(&e);
}

// A small scene with every kind of thing the frontend draws.
class DesktopFrontendTest : public ::testing::Test {
protected:
    // Opens the window before anything else and stops if that fails: the test is skipped when
    // DISPLAY is not set and fails when it is. GoogleTest does not run the test body after either,
    // so tests can rely on button and field being set.
    void SetUp() override {
        WindowSettings settings;
        settings.width = 640;
        settings.height = 360;
        std::string error;
        if (!frontend.Open(settings, &error)) {
            if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display: " << error;
            FAIL() << error;
        }
        Scene& scene = engine.GetScene();
        GameObject& cam = scene.CreateObject("Main Camera");
        cam.SetTag("MainCamera");
        cam.AddComponent<Camera>().SetBackgroundColor(Color(0.4f, 0.65f, 0.95f));
        cam.GetTransform().SetPosition({0, 8, -10});
        cam.GetTransform().LookAt({0, 0, 0});
        scene.CreateObject("Sun").AddComponent<Light>();
        scene.Find("Sun")->GetTransform().SetEulerAngles({50, 30, 0});

        GameObject& ground = scene.CreateObject("Ground");
        Renderer& g = ground.AddComponent<Renderer>();
        g.SetShape(RenderShape::FromMesh(Mesh::Box({10, 1, 10})));
        g.SetSharedMaterial(std::make_shared<Material>("Grass", Color(0.35f, 0.75f, 0.3f)));
        // The box is 1 high, so lowering its centre by half puts the top of the ground at y = 0.
        ground.GetTransform().SetPosition({0, -0.5f, 0});

        GameObject& ball = scene.CreateObject("Ball");
        Renderer& b = ball.AddComponent<Renderer>();
        b.SetShape(RenderShape::Sphere(0.5f));
        b.SetSharedMaterial(std::make_shared<Material>("Red", Color(0.95f, 0.2f, 0.2f)));
        ball.GetTransform().SetPosition({0, 0.5f, 0});
        // A radius of 0.5 scaled by 2 makes a ball of radius 1 around (0, 0.5, 0). The origin,
        // which the camera looks at, lies inside it, and that is why the middle pixel of the
        // picture can be tested for red.
        ball.GetTransform().SetLocalScale({2, 2, 2});

        GameObject& sparks = scene.CreateObject("Sparks");
        ParticleSystem& ps = sparks.AddComponent<ParticleSystem>();
        ps.EditDescription().burstCount = 40;
        ps.EditDescription().startColor = Color(1, 0.9f, 0.2f);
        ps.SetDuration(5);
        ps.Play();

        GameObject& canvasObject = scene.CreateObject("Canvas");
        canvasObject.AddComponent<RectTransform>();
        Canvas& canvas = canvasObject.AddComponent<Canvas>();
        // The layout units are twice as fine as the 640 by 360 window, so sizes halve on screen:
        // the 320 by 110 button covers about 160 by 55 window points.
        canvas.SetReferenceResolution({1280, 720});
        RectTransform& title = UiObject(scene, "Title", &canvasObject, {0.5f, 1}, {0, -80}, {900, 120});
        Text& t = title.GetGameObject().AddComponent<Text>();
        t.SetText("ARENA");
        t.SetFontSize(96);
        t.SetFontStyle(FontStyle::Bold);
        RectTransform& play = UiObject(scene, "Play", &canvasObject, {0.5f, 0}, {0, 120}, {320, 110});
        play.GetGameObject().AddComponent<Image>().SetColor(Color(1, 0.75f, 0.1f));
        button = &play.GetGameObject().AddComponent<Button>();
        button->OnClick().Add([this] { ++clicks; });
        RectTransform& name = UiObject(scene, "Name", &canvasObject, {0, 1}, {260, -260}, {400, 70});
        name.GetGameObject().AddComponent<Image>();
        field = &name.GetGameObject().AddComponent<InputField>();
        field->SetText("Player");
        field->OnEndEdit().Add([this](const std::string& text) { submitted = text; });
    }

    // Declared before the frontend, which is built from it. Members are destroyed in reverse
    // order, so the engine also outlives the frontend.
    Engine engine;
    DesktopFrontend frontend{engine};
    // Points to a component in the engine's scene; the fixture does not own it and must not delete
    // it.
    Button* button = nullptr;
    InputField* field = nullptr;
    int clicks = 0;
    std::string submitted;
};

} // namespace

TEST_F(DesktopFrontendTest, DrawsTheSceneAndTheUiIntoAScreenshot) {
    // The process id in the name keeps test processes that run at the same time from writing to
    // the same file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("veyra-desktop-" + std::to_string(getpid()) + ".png")).string();
    ASSERT_TRUE(frontend.RunFrames(3, 1.0 / 60));
    // This only notes the request. The next frame writes the file, so it can be read once RunFrame
    // has returned.
    frontend.RequestScreenshot(path);
    ASSERT_TRUE(frontend.RunFrame(1.0 / 60));
    ASSERT_EQ(frontend.ScreenshotError(), "");
    RgbaImage image;
    std::string error;
    ASSERT_TRUE(PngFile::Read(path, &image, &error)) << error;
    // The copy must be made before the file is removed below. Overwriting lets a repeated run
    // replace the picture of the last one.
    if (const char* keep = std::getenv("VEYRA_SCREENSHOT_DIR")) {
        std::filesystem::copy_file(path, std::filesystem::path(keep) / "desktop-test-scene.png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::remove(path);
    int w = 0, h = 0;
    frontend.Window().DrawableSize(&w, &h);
    EXPECT_EQ(image.width, w);
    EXPECT_EQ(image.height, h);
    // A variance of 100 means a standard deviation of 10 brightness steps out of 255.
    EXPECT_GT(LumaVariance(image), 100.0);
    // The red ball sits in the middle of the picture, the button's yellow near the bottom.
    const auto ball = PixelAt(image, w / 2, h / 2);
    // The material's own colour is about 242 red and 51 green in bytes. The wide limits leave room
    // for what lighting does to it.
    EXPECT_GT(ball[0], 150);
    EXPECT_LT(ball[1], 120);
    float bx = 0, by = 0;
    ASSERT_TRUE(frontend.WindowPointOf(*button->GetGameObject().GetComponent<RectTransform>(), &bx, &by));
    const auto yellow = PixelAt(image, static_cast<int>(bx), static_cast<int>(by));
    // The button's colour (1, 0.75, 0.1) is about (255, 191, 26) in bytes.
    EXPECT_GT(yellow[0], 200);
    EXPECT_GT(yellow[1], 140);
    EXPECT_LT(yellow[2], 100);
}

// The UI is drawn straight from the model: active flags, enabled components and canvas-group alpha.
TEST_F(DesktopFrontendTest, WhatTheModelHidesIsNotDrawn) {
    RectTransform& rect = *button->GetGameObject().GetComponent<RectTransform>();
    Image& image = *button->GetGameObject().GetComponent<Image>();
    // The group is put on the canvas and not on the button, so its alpha has to reach the button
    // through the hierarchy.
    CanvasGroup& group =
        button->GetGameObject().GetComponentInParent<Canvas>()->GetGameObject().AddComponent<CanvasGroup>();
    const std::string path =
        (std::filesystem::temp_directory_path() / ("veyra-model-" + std::to_string(getpid()) + ".png")).string();
    // Asks for a screenshot, runs the one frame that writes it and tests the pixel at the button's
    // window point. Each call advances the engine by a frame, so it shows the model as it was
    // changed just before. The checks are EXPECT because ASSERT returns without a value, which a
    // lambda returning bool cannot do.
    auto yellowShown = [&]() {
        frontend.RequestScreenshot(path);
        EXPECT_TRUE(frontend.RunFrame(1.0 / 60));
        RgbaImage image;
        EXPECT_TRUE(PngFile::Read(path, &image, nullptr));
        float x = 0, y = 0;
        EXPECT_TRUE(frontend.WindowPointOf(rect, &x, &y));
        const auto p = PixelAt(image, static_cast<int>(x), static_cast<int>(y));
        return p[0] > 200 && p[1] > 140 && p[2] < 100;
    };
    struct Case {
        const char* what;
        std::function<void(bool)> apply; // true: hide, false: undo
    } cases[] = {
        {"object inactive", [&](bool hide) { button->GetGameObject().SetActive(!hide); }},
        {"image disabled", [&](bool hide) { image.SetEnabled(!hide); }},
        {"canvas group faded out", [&](bool hide) { group.SetAlpha(hide ? 0.0f : 1.0f); }},
        {"colour fully transparent", [&](bool hide) { image.SetColor(Color(1, 0.75f, 0.1f, hide ? 0.0f : 1.0f)); }},
    };
    ASSERT_TRUE(frontend.RunFrames(2, 1.0 / 60));
    // Without this check first, a button that is not drawn at all would pass each of the hiding
    // checks.
    ASSERT_TRUE(yellowShown());
    for (const Case& c : cases) {
        c.apply(true);
        EXPECT_FALSE(yellowShown()) << c.what;
        // Undoing each change lets the next case start from a visible button, so what hides it is
        // that case's switch alone.
        c.apply(false);
        EXPECT_TRUE(yellowShown()) << c.what << " undone";
    }
    std::filesystem::remove(path);
}

TEST_F(DesktopFrontendTest, PushedMouseClickPressesTheButtonOnce) {
    ASSERT_TRUE(frontend.RunFrames(2, 1.0 / 60));
    float x = 0, y = 0;
    ASSERT_TRUE(frontend.WindowPointOf(*button->GetGameObject().GetComponent<RectTransform>(), &x, &y));
    // The motion goes first so that the pointer is already over the button when the press is
    // handled.
    PushMouse(SDL_MOUSEMOTION, x, y);
    PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
    ASSERT_TRUE(frontend.RunFrame(1.0 / 60));
    EXPECT_EQ(clicks, 0); // a click is the release
    EXPECT_TRUE(engine.GetInput().PointerHeld());
    PushMouse(SDL_MOUSEBUTTONUP, x, y);
    ASSERT_TRUE(frontend.RunFrames(2, 1.0 / 60));
    EXPECT_EQ(clicks, 1);

    // Pressed on the button, released elsewhere: no click.
    PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
    ASSERT_TRUE(frontend.RunFrame(1.0 / 60));
    // Both events are handled in queue order: the pointer leaves the button first, and then the
    // release happens away from it.
    PushMouse(SDL_MOUSEMOTION, 5, 5);
    PushMouse(SDL_MOUSEBUTTONUP, 5, 5);
    ASSERT_TRUE(frontend.RunFrames(2, 1.0 / 60));
    EXPECT_EQ(clicks, 1);

    // A button that cannot be used ignores the click.
    button->SetInteractable(false);
    PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
    PushMouse(SDL_MOUSEBUTTONUP, x, y);
    ASSERT_TRUE(frontend.RunFrames(3, 1.0 / 60));
    EXPECT_EQ(clicks, 1);
}

TEST_F(DesktopFrontendTest, ATapOnATouchScreenPressesTheButton) {
    ASSERT_TRUE(frontend.RunFrames(2, 1.0 / 60));
    float x = 0, y = 0;
    ASSERT_TRUE(frontend.WindowPointOf(*button->GetGameObject().GetComponent<RectTransform>(), &x, &y));
    int w = 0, h = 0;
    frontend.Window().WindowSize(&w, &h);
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 12345;
    // SDL gives finger positions as fractions of the window, so x = 320 in a window 640 wide
    // becomes 0.5.
    e.tfinger.x = x / w;
    e.tfinger.y = y / h;
    SDL_PushEvent(&e);
    ASSERT_TRUE(frontend.RunFrame(1.0 / 60));
    EXPECT_TRUE(engine.GetInput().PointerHeld());
    // Only the type changes, so the finger id and the place match those of the press.
    e.type = SDL_FINGERUP;
    SDL_PushEvent(&e);
    ASSERT_TRUE(frontend.RunFrames(2, 1.0 / 60));
    EXPECT_EQ(clicks, 1);
}

TEST_F(DesktopFrontendTest, NameFieldTakesTypedTextAndEndsOnEnter) {
    ASSERT_TRUE(frontend.RunFrames(2, 1.0 / 60));
    float x = 0, y = 0;
    ASSERT_TRUE(frontend.WindowPointOf(*field->GetGameObject().GetComponent<RectTransform>(), &x, &y));
    PushMouse(SDL_MOUSEMOTION, x, y);
    PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
    PushMouse(SDL_MOUSEBUTTONUP, x, y);
    ASSERT_TRUE(frontend.RunFrames(3, 1.0 / 60));
    ASSERT_TRUE(field->IsFocused());
    // The field selected its text on focus: typing replaces it.
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The last letter takes two bytes in UTF-8, so the check also covers text beyond ASCII. The
    // size passed to snprintf keeps the text and its closing zero inside SDL's fixed array.
    std::snprintf(text.text.text, sizeof(text.text.text), "%s", "Zoë");
    SDL_PushEvent(&text);
    ASSERT_TRUE(frontend.RunFrames(2, 1.0 / 60));
    EXPECT_EQ(field->GetText(), "Zoë");
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_RETURN;
    key.key.keysym.scancode = SDL_SCANCODE_RETURN;
    SDL_PushEvent(&key);
    ASSERT_TRUE(frontend.RunFrame(1.0 / 60)); // ImGui reads keys as held state: one frame down
    key.type = SDL_KEYUP;
    SDL_PushEvent(&key);
    ASSERT_TRUE(frontend.RunFrames(3, 1.0 / 60));
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(submitted, "Zoë");
}

TEST_F(DesktopFrontendTest, RunKeepsToTheTargetFrameRateAndEndsWhenTheGameQuits) {
    engine.SetTargetFrameRate(60);
    // Run is given no frame limit, so this request is what ends it.
    frontend.SetAutopilot([](Engine& e, int frame) {
        if (frame == 6) e.RequestQuit();
    });
    const auto start = std::chrono::steady_clock::now();
    frontend.Run();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(frontend.FramesRun(), 7);
    EXPECT_TRUE(engine.HasQuit());
    // Seven frames at 60 per second take at least six frame times, vsync or not.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 90);
}

// From the second frame on, after each frame's routines have been looked at, starts work on another thread and
// waits for it; notes the frame each work was started in and the frame it went on in.
class LateWork : public Component {
public:
    // Filled in by the routine as it goes on, and read by the test once Run has returned.
    std::vector<std::pair<int, int>> startedAndResumed;
    std::vector<std::thread::id> resumedOn;
    // Destroying a std::thread that is still joinable ends the program, so the worker is joined
    // first. The worker also uses this object and its engine, which must both live until it is
    // done.
    ~LateWork() override { Join(); }
    // Keeps one piece of work going at a time: _waiting blocks a new start until the routine has
    // gone on and cleared it. The order of the steps below matters.
    void LateUpdate() override {
        const int frame = GetEngine().GetTime().FrameCount();
        if (frame < 2 || _waiting) return;
        // The last worker has set _done, but its thread may still be inside Wake. It is joined
        // here because assigning to a joinable std::thread further down would end the program.
        Join();
        // Cleared before the new routine starts, or that routine would take the last work's flag
        // for its own.
        _done = false;
        _waiting = true;
        StartRoutine(Wait(frame));
        _worker = std::thread([this] {
            // The flag is set before the wake-up, so a main thread roused by it finds the work
            // done. The other way round it could look too early and leave the routine for the next
            // frame.
            _done = true;
            GetEngine().GetMainThreadQueue().Wake();
        });
    }

private:
    // A thread that was never started or is already joined is not joinable, so this can be called
    // again and again.
    void Join() {
        if (_worker.joinable()) _worker.join();
    }
    // The start frame is passed by value, so the coroutine keeps its own copy across the wait.
    Routine Wait(int started) {
        co_await WaitForWork{[this] { return _done.load(); }};
        startedAndResumed.emplace_back(started, GetEngine().GetTime().FrameCount());
        resumedOn.push_back(std::this_thread::get_id());
        // Cleared last, once both results are stored; from then on LateUpdate may start the next
        // work.
        _waiting = false;
    }
    // Atomic because the worker writes it while the main thread reads it. The worker does not
    // touch _waiting, so that one can be a plain bool.
    std::atomic<bool> _done{false};
    bool _waiting = false;
    std::thread _worker;
};

TEST_F(DesktopFrontendTest, RunGoesOnWithARoutineWhoseWorkEndedBetweenFrames) {
    // At 20 frames per second a frame lasts 50 ms, which leaves a long wait after a quick frame
    // for the worker to finish in.
    engine.SetTargetFrameRate(20);
    LateWork& work = engine.GetScene().CreateObject("work").AddComponent<LateWork>();
    frontend.SetAutopilot([](Engine& e, int frame) {
        if (frame == 7) e.RequestQuit();
    });
    frontend.Run();
    ASSERT_FALSE(work.startedAndResumed.empty());
    int inTheWait = 0;
    for (const auto& [started, resumed] : work.startedAndResumed) {
        // In the wait after the frame it was started in; the next frame's ticks at the latest (a frame that took
        // longer than its time leaves no wait).
        EXPECT_TRUE(resumed == started || resumed == started + 1) << started << " " << resumed;
        inTheWait += resumed == started ? 1 : 0;
    }
    // The loop above would also pass if each routine went on in the next frame. This asks that at
    // least one went on during the wait, which is what the wake-up is for.
    EXPECT_GT(inTheWait, 0);
    // Compares with a list of the same length filled with this thread's id, so a single resume on
    // another thread fails the test.
    EXPECT_EQ(work.resumedOn, std::vector<std::thread::id>(work.resumedOn.size(), std::this_thread::get_id()));
}

TEST_F(DesktopFrontendTest, ResizingKeepsTheScreenAndTheUiInStep) {
    ASSERT_TRUE(frontend.RunFrames(2, 1.0 / 60));
    frontend.Window().Resize(800, 600);
    ASSERT_TRUE(frontend.RunFrames(5, 1.0 / 60));
    int w = 0, h = 0;
    // The size is read back and not taken to be 800 by 600, because a window manager may grant a
    // different one.
    frontend.Window().WindowSize(&w, &h);
    EXPECT_EQ(engine.GetScreen().Width(), w);
    EXPECT_EQ(engine.GetScreen().Height(), h);
    float x = 0, y = 0;
    ASSERT_TRUE(frontend.WindowPointOf(*button->GetGameObject().GetComponent<RectTransform>(), &x, &y));
    // The button is anchored at the bottom centre with no sideways offset, so it stays at half of
    // whatever width results, 400 for a width of 800.
    EXPECT_NEAR(x, w / 2.0f, 1.0f);
    // Clicking at the new place shows that hit testing follows the resize and not just the
    // drawing.
    PushMouse(SDL_MOUSEMOTION, x, y);
    PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
    PushMouse(SDL_MOUSEBUTTONUP, x, y);
    ASSERT_TRUE(frontend.RunFrames(3, 1.0 / 60));
    EXPECT_EQ(clicks, 1);
}

// A best-fit label gets smaller until its lines fit its box with its words whole; a plain one keeps its size
// and may run out of its box, as the game's labels always have.
TEST_F(DesktopFrontendTest, BestFitTextStaysInsideItsBox) {
    Scene& scene = engine.GetScene();
    GameObject* canvas = scene.Find("Canvas");
    ASSERT_NE(canvas, nullptr);
    const std::string address = "0x8f3a9C21b7E04d5A6c3F2e1D0b9A8c7E6f5D4c3B";
    struct Case {
        const char* what;
        std::string text;
        Vector2 size;
        int fontSize;
    } cases[] = {
        {"an address longer than its box", address, {300, 60}, 40},
        {"a sentence taller than its box",
         "Connect MetaMask or Trust Wallet to play with your NFTs and earn KRN.",
         {280, 90},
         44},
        {"a decimal balance", "1234567.25", {120, 50}, 48},
    };
    // Both lists run in step with cases: entry i of each belongs to cases[i].
    std::vector<Text*> fitted, plain;
    float y = 280;
    for (const Case& c : cases) {
        for (bool fit : {true, false}) {
            // The fitted label goes left of the centre and its plain twin right, in rows at y =
            // 280, 120 and -40, so that the boxes do not overlap.
            RectTransform& r = UiObject(scene, c.what, canvas, {0.5f, 0.5f}, {fit ? -340.0f : 340.0f, y}, c.size);
            Text& t = r.GetGameObject().AddComponent<Text>();
            t.SetText(c.text);
            t.SetFontSize(c.fontSize);
            t.SetResizeTextForBestFit(fit);
            t.SetResizeTextMinSize(6);
            (fit ? fitted : plain).push_back(&t);
        }
        y -= 160;
    }
    ASSERT_TRUE(frontend.RunFrames(2, 1.0 / 60));
    // Finds what the last frame drew for a label, or null if it was not drawn. The pointer aims
    // into DrawnTexts, so no further frame is run while it is in use.
    auto drawn = [&](const Text* t) -> const desktop::UiRenderer::DrawnText* {
        for (const desktop::UiRenderer::DrawnText& d : frontend.Ui().DrawnTexts())
            if (d.text.Get() == t) return &d;
        return nullptr;
    };
    for (size_t i = 0; i < fitted.size(); ++i) {
        const desktop::UiRenderer::DrawnText* d = drawn(fitted[i]);
        ASSERT_NE(d, nullptr) << cases[i].what;
        // The ink may pass each edge of the box by one pixel, which allows for rounding.
        EXPECT_GE(d->inkX0, d->boxX0 - 1) << cases[i].what;
        EXPECT_LE(d->inkX1, d->boxX1 + 1) << cases[i].what;
        EXPECT_GE(d->inkY0, d->boxY0 - 1) << cases[i].what;
        EXPECT_LE(d->inkY1, d->boxY1 + 1) << cases[i].what;
        const desktop::UiRenderer::DrawnText* p = drawn(plain[i]);
        ASSERT_NE(p, nullptr);
        // Text, box and font size are the same for both labels, so a smaller pixel size can only
        // come from the fitting.
        EXPECT_LT(d->pixelSize, p->pixelSize) << cases[i].what << ": it had to shrink";
        // Shows that the case is hard enough: if the plain label fitted its box too, the fitted
        // one would prove little.
        EXPECT_TRUE(p->inkY1 > p->boxY1 + 1 || p->inkY0 < p->boxY0 - 1 || p->inkX1 > p->boxX1 + 1)
            << cases[i].what << ": the plain label runs out of its box";
    }
}
