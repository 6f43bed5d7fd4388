// The window: the desktop frontend on the app's engine, with the autopilot when asked.
#include "app/App.h"
#include "app/DesktopWalletRoad.h"
#include "app/SdlClick.h"

#include <SDL.h>

#include <functional>
#include <memory>
#include <ostream>

#include "engine/core/Engine.h"
#include "engine/frontend/desktop/DesktopFrontend.h"
#include "engine/services/DeviceInfo.h"
#include "engine/services/Services.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/Autopilot.h"
#include "game/Game.h"
#include "game/GameContent.h"
#include "game/GameUI.h"

namespace {

// Seconds a screen stays before the autoplay presses its button, so each screen is seen.
constexpr double FRONT_END_SECONDS = 1.0;
constexpr double LEVEL_END_SECONDS = 2.5;
// Seconds into a level end before its picture: the banner is in and a win's fireworks are up.
constexpr double LEVEL_END_PICTURE_SECONDS = 1.5;

// Plays in the window as a person would: the game's autopilot steers during a level, and the play and
// restart buttons are pressed with mouse events pushed into SDL's queue, the road a real click takes.
class DesktopAutoplay {
public:
    explicit DesktopAutoplay(uint64_t seed) : _pilot(seed) {}
    // Play is pressed only while this allows it (the wallet road uses the front end otherwise).
    void SetMayPlay(std::function<bool()> mayPlay) { _mayPlay = std::move(mayPlay); }

    void Step(engine::desktop::DesktopFrontend& frontend, engine::Engine& engine) {
        game::Game* g = game::Singleton::Get<game::Game>(engine);
        game::GameUI* ui = game::Singleton::Get<game::GameUI>(engine);
        if (g == nullptr || ui == nullptr) {
            return;
        }
        const double now = engine.GetTime().RealtimeSinceStartup();
        const std::string& state = g->CurrentState();
        if (state != _state) {
            _state = state;
            _since = now;
        }
        if (_click.Pending()) {
            _click.Release();
            return;
        }
        if (state == "game") {
            _pilot.Step(engine);
            return;
        }
        engine::Button* button = nullptr;
        if (state == "frontend" && now - _since >= FRONT_END_SECONDS && (!_mayPlay || _mayPlay())) {
            button = ui->playButton.Get();
        } else if ((state == "win" || state == "loss") && now - _since >= LEVEL_END_SECONDS) {
            button = ui->restartButton.Get();
        }
        if (button == nullptr || !button->IsInteractable()) {
            return;
        }
        const engine::RectTransform* rect = button->GetGameObject().GetComponent<engine::RectTransform>();
        if (rect == nullptr || !_click.Press(frontend, *rect)) {
            return;
        }
        _since = now; // one press per wait
    }

private:
    game::Autopilot _pilot;
    std::string _state;
    double _since = 0;
    SdlClick _click;
    std::function<bool()> _mayPlay;
};

} // namespace

int App::RunDesktop(std::ostream& out, std::ostream& err) {
    engine::desktop::DesktopFrontend frontend(*_engine);
    engine::desktop::WindowSettings window;
    window.width = _options.windowWidth;
    window.height = _options.windowHeight;
    window.fitToDisplay = _options.fitWindow;
    window.allowOffscreen = !_options.screenshot.empty() || !_options.levelEndScreenshot.empty(); // no screen needed
    std::string why;
    if (!frontend.Open(window, &why)) {
        err << "veyra-arena: no window (" << why << ")" << (_options.screenshot.empty() ? "; playing headless" : "")
            << "\n";
        return NO_DISPLAY;
    }
    // A desktop has no wallet app: the player's phone scans the code. The settings' list stands for a phone's.
    if (!_options.walletApp) _engine->UseModule<engine::Services>().GetDeviceInfo().SetInstalledApps({});
    StartEngine();
    std::shared_ptr<DesktopAutoplay> autoplay;
    std::shared_ptr<DesktopWalletRoad> road;
    if (_options.autoplay) {
        autoplay = std::make_shared<DesktopAutoplay>(_options.seed ^ 0xA070u);
        if (_options.connectWallet && _sdkBound) {
            road = std::make_shared<DesktopWalletRoad>(out, _options.selectNft, _options.screenshots, _options.copyLink,
                                                       _options.connectAfterSeconds);
            autoplay->SetMayPlay([road] { return road->MayPlay() || road->Done(); });
        } else if (_options.connectWallet) {
            out << "wallet: not connected (no backend in the settings, so no SDK)\n";
        }
        const std::string endShot = _options.levelEndScreenshot;
        auto endSince = std::make_shared<double>(-1);
        frontend.SetAutopilot([autoplay, road, endShot, endSince, &frontend, &out](engine::Engine& e, int) {
            if (!endShot.empty()) {
                const game::Game* g = game::Singleton::Get<game::Game>(e);
                const std::string state = g != nullptr ? g->CurrentState() : "";
                const double now = e.GetTime().RealtimeSinceStartup();
                if (state != "win" && state != "loss") {
                    *endSince = -1;
                } else if (*endSince < 0) {
                    *endSince = now;
                } else if (now - *endSince >= LEVEL_END_PICTURE_SECONDS && !frontend.ScreenshotPending()) {
                    out << "level end: " << state << "\n";
                    frontend.RequestScreenshot(endShot);
                    *endSince = 1e30; // one picture; the quit follows once it is written
                } else if (*endSince > 1e29 && !frontend.ScreenshotPending()) {
                    e.RequestQuit();
                }
            }
            if (road) {
                road->Step(frontend, e);
                // The road's end is the run's: its pictures and lines are all out.
                if (road->Done() && !frontend.ScreenshotPending()) e.RequestQuit();
            }
            autoplay->Step(frontend, e);
        });
    }
    frontend.Start(game::GameContent::SCENE);
    if (!_options.levelEndScreenshot.empty()) {
        // At a fixed step, as fast as it goes, within a cap: --frames or ten minutes of play.
        const double step = 1.0 / game::Game::TARGET_FRAME_RATE;
        frontend.RunFrames(_options.frames > 0 ? _options.frames : 60 * 600, step);
        if (!frontend.ScreenshotError().empty()) {
            err << "veyra-arena: " << frontend.ScreenshotError() << "\n";
            return 1;
        }
        return 0;
    }
    if (_options.frames <= 0) {
        frontend.Run();
        return 0;
    }
    // A fixed step: the same frames on a fast machine and under software drawing.
    const double delta = 1.0 / game::Game::TARGET_FRAME_RATE;
    if (!frontend.RunFrames(_options.frames - 1, delta)) {
        return 0; // closed early
    }
    if (!_options.screenshot.empty()) {
        frontend.RequestScreenshot(_options.screenshot);
    }
    frontend.RunFrame(delta);
    if (!_options.screenshot.empty() && !frontend.ScreenshotError().empty()) {
        err << "veyra-arena: " << frontend.ScreenshotError() << "\n";
        return 1;
    }
    return 0;
}
