/*
 * Drives the game in a real SDL window and checks it by its state and its screenshots. The fixture
 * builds the app in a temporary folder, opens the window and starts the scene; tests then push
 * mouse events into SDL's queue, and these take effect in the next RunFrame. Time advances only
 * through RunFrame and RunFrames, at a fixed step, so waits are counted in frames. The last test
 * starts the executable as a child process instead and judges it by exit code and picture.
 */
#include "app/App.h"
#include "engine/core/Engine.h"
#include "engine/frontend/desktop/DesktopFrontend.h"
#include "engine/frontend/desktop/PngFile.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/Autopilot.h"
#include "game/Game.h"
#include "game/GameContent.h"
#include "game/GameUI.h"
#include "game/Player.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using engine::desktop::DesktopFrontend;
using engine::desktop::PngFile;
using engine::desktop::RgbaImage;

namespace {

namespace fs = std::filesystem;

constexpr double kDelta = 1.0 / 60;

// Mean of the squares less the square of the mean, in one pass over RGBA bytes with alpha left
// out. One flat colour gives about 0; half black and half white gives 32512.5 - 16256.25 =
// 16256.25. An image without pixels gives NaN, which fails the caller's greater-than check.
double LumaVariance(const RgbaImage& image) {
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

// The screenshot exists, has the window's size and is not blank.
void ExpectPicture(const fs::path& path, int width, int height) {
    RgbaImage image;
    std::string error;
    ASSERT_TRUE(PngFile::Read(path.string(), &image, &error)) << error;
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    // A variance of 150 is a spread of about 12 grey levels around the mean.
    EXPECT_GT(LumaVariance(image), 150.0) << path;
    // The fixture deletes its folder after each test, so pictures to be kept are copied out here.
    // A size or variance that fails above does not stop the copy, so the bad picture can still be
    // looked at.
    if (const char* keep = std::getenv("VEYRA_SCREENSHOT_DIR")) {
        fs::create_directories(keep);
        fs::copy_file(path, fs::path(keep) / path.filename(), fs::copy_options::overwrite_existing);
    }
}

void PushMouse(Uint32 type, float x, float y) {
    // Zeroed first, so the fields not set below, such as the window id, hold 0 and not stack
    // garbage.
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
    // SDL copies the event into its queue, so the local may go out of scope before a frame reads
    // it.
    SDL_PushEvent(&e);
}

class DesktopAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folders.
        dir = fs::temp_directory_path() / ("veyra-desktop-app-" + std::to_string(getpid()));
        fs::create_directories(dir);
        App::Options options;
        options.dataDir = (dir / "data").string();
        options.seed = 5;
        std::string error;
        ASSERT_TRUE(app.Build(options, &error)) << error;
        frontend = std::make_unique<DesktopFrontend>(*app.GetEngine());
        engine::desktop::WindowSettings window;
        window.width = kWidth;
        window.height = kHeight;
        if (!frontend->Open(window, &error)) {
            // A failed open is excused only where DISPLAY is unset; with a display it is a real
            // failure.
            if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display: " << error;
            FAIL() << error;
        }
        frontend->Start(game::GameContent::SCENE);
    }
    void TearDown() override {
        // The frontend was built on the app's engine, so it goes first, while the app still
        // exists. TearDown also runs when SetUp stopped early, and resetting an empty pointer does
        // nothing.
        frontend.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    void Screenshot(const char* name) {
        // The request only marks the next frame for capture, so a frame must run before the file
        // is read. Each screenshot therefore also moves the game on by one step.
        frontend->RequestScreenshot((dir / name).string());
        ASSERT_TRUE(frontend->RunFrame(kDelta));
        ASSERT_EQ(frontend->ScreenshotError(), "");
        int w = 0, h = 0;
        // The picture is compared with the drawable size, since on a high-density display that can
        // be larger than the 405x720 asked for.
        frontend->Window().DrawableSize(&w, &h);
        ExpectPicture(dir / name, w, h);
    }

    static constexpr int kWidth = 405;
    static constexpr int kHeight = 720;
    fs::path dir;
    App app;
    std::unique_ptr<DesktopFrontend> frontend;
};

} // namespace

TEST_F(DesktopAppTest, ClickOnPlayStartsALevelAndTheScreensAreDrawn) {
    ASSERT_TRUE(frontend->RunFrames(30, kDelta));
    game::Game* g = game::Singleton::Get<game::Game>(*app.GetEngine());
    game::GameUI* ui = game::Singleton::Get<game::GameUI>(*app.GetEngine());
    ASSERT_NE(g, nullptr);
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(ui->playButton);
    EXPECT_EQ(g->CurrentState(), "frontend");
    Screenshot("frontend.png");

    // The click goes the whole way: SDL's queue, the engine's input, the UI hit test, the button.
    float x = 0, y = 0;
    // The point is taken from the button's own rectangle, so the click still lands if the layout
    // changes.
    ASSERT_TRUE(
        frontend->WindowPointOf(*ui->playButton->GetGameObject().GetComponent<engine::RectTransform>(), &x, &y));
    PushMouse(SDL_MOUSEMOTION, x, y);
    PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
    ASSERT_TRUE(frontend->RunFrame(kDelta));
    EXPECT_EQ(g->CurrentState(), "frontend"); // pressed, not yet released
    PushMouse(SDL_MOUSEBUTTONUP, x, y);
    ASSERT_TRUE(frontend->RunFrame(kDelta));
    EXPECT_EQ(g->CurrentState(), "game");

    // The lambda holds the pilot by shared_ptr, so it lives as long as the frontend keeps the
    // callback.
    auto pilot = std::make_shared<game::Autopilot>(11);
    frontend->SetAutopilot([pilot](engine::Engine& e, int) { pilot->Step(e); });
    // 330 frames at 1/60 s are 5.5 seconds of game time.
    ASSERT_TRUE(frontend->RunFrames(330, kDelta)); // the start delay, then some play
    EXPECT_EQ(g->CurrentState(), "game");
    Screenshot("play.png");

    // Let the level end on its own for a while; then end it for sure.
    for (int i = 0; i < 1800 && g->CurrentState() == "game"; ++i)
        ASSERT_TRUE(frontend->RunFrame(kDelta));
    // Reached after at most 1800 frames, or 30 seconds of game time. Killing the enemies ends a
    // level the pilot has not finished, so the check below does not hang on how well it plays; a
    // loss before that is accepted too.
    if (g->CurrentState() == "game") g->DebugKillAllEnemies();
    ASSERT_TRUE(frontend->RunFrames(90, kDelta));
    EXPECT_TRUE(g->CurrentState() == "win" || g->CurrentState() == "loss") << g->CurrentState();
    Screenshot(g->CurrentState() == "win" ? "win.png" : "loss.png");
}

// A click shorter than a frame, through SDL's queue: the play button takes it, and in play the player is not
// left charging.
TEST_F(DesktopAppTest, AClickWithinOneFrameIsBothAPressAndARelease) {
    ASSERT_TRUE(frontend->RunFrames(30, kDelta));
    game::Game* g = game::Singleton::Get<game::Game>(*app.GetEngine());
    game::GameUI* ui = game::Singleton::Get<game::GameUI>(*app.GetEngine());
    ASSERT_TRUE(g != nullptr && ui != nullptr && ui->playButton);
    float x = 0, y = 0;
    ASSERT_TRUE(
        frontend->WindowPointOf(*ui->playButton->GetGameObject().GetComponent<engine::RectTransform>(), &x, &y));
    PushMouse(SDL_MOUSEMOTION, x, y);
    PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
    PushMouse(SDL_MOUSEBUTTONUP, x, y);
    ASSERT_TRUE(frontend->RunFrame(kDelta));
    EXPECT_EQ(g->CurrentState(), "game");
    // Waits up to 600 frames, 10 seconds, until the player exists and AddForce() is true. The null
    // test comes first because there may be no player in the early frames.
    for (int i = 0; i < 600 && (g->GetPlayer() == nullptr || !g->GetPlayer()->AddForce()); ++i)
        ASSERT_TRUE(frontend->RunFrame(kDelta));
    game::Player* player = g->GetPlayer();
    // Tells a wait that succeeded from one that ran out of frames.
    ASSERT_TRUE(player != nullptr && player->AddForce());

    // Lands at (202, 540) after truncation, in the lower half of the window, as y grows downwards.
    PushMouse(SDL_MOUSEMOTION, kWidth / 2.0f, kHeight * 0.75f);
    PushMouse(SDL_MOUSEBUTTONDOWN, kWidth / 2.0f, kHeight * 0.75f);
    PushMouse(SDL_MOUSEBUTTONUP, kWidth / 2.0f, kHeight * 0.75f);
    // If the release were lost, the press would be held through these 30 frames and show up as
    // dragging, charge or a visible gauge.
    ASSERT_TRUE(frontend->RunFrames(30, kDelta));
    EXPECT_FALSE(player->Dragging());
    EXPECT_FLOAT_EQ(player->GetCharge(), 0);
    EXPECT_FALSE(player->uiObject->ActiveSelf()) << "no gauge";
}

TEST(DesktopAppCommandLine, ScreenshotAfterFramesWithTheAutoplay) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const fs::path dir = fs::temp_directory_path() / ("veyra-desktop-cli-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path shot = dir / "cli-play.png";
    // The paths are quoted so that a temporary folder with spaces survives the shell.
    const std::string command = std::string("\"") + VEYRA_ARENA_EXE + "\" --data-dir \"" + (dir / "data").string() +
                                "\" --window 405x720 --autoplay --frames 240 --screenshot \"" + shot.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ExpectPicture(shot, 405, 720);

    // A screenshot to a place that cannot be written fails loudly.
    const std::string bad = std::string("\"") + VEYRA_ARENA_EXE + "\" --data-dir \"" + (dir / "data").string() +
                            "\" --frames 2 --screenshot /nonexistent-dir/x.png 2>/dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);
    const std::string noFrames = std::string("\"") + VEYRA_ARENA_EXE + "\" --screenshot x.png 2>/dev/null";
    // system() returns a wait status, not the exit code: an exit with 2 arrives as 512 on Linux,
    // and WEXITSTATUS takes the 2 out. Asking for exactly 2 tells the refusal of --screenshot
    // without --frames from a crash or another failure.
    EXPECT_EQ(WEXITSTATUS(std::system(noFrames.c_str())), 2);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}
