/*
 * Steps an engine frame by frame with a fixed delta and no clock. Each step feeds the scripted
 * events that are due, calls the autopilot, runs the engine's frame and then carries out a
 * requested quit. _framesRun is the time line: scheduled events are stored against it and become
 * due when it reaches them. Releases also queue a UI click, which a small engine module delivers
 * from BeginFrame.
 */
#include "engine/frontend/HeadlessFrontend.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/ui/UiRaycaster.h"

namespace engine {

namespace {

// Clicks found by a release, delivered inside the next frame like any other UI event.
class HeadlessUiClicks : public EngineModule {
public:
    explicit HeadlessUiClicks(Engine& engine) : _engine(engine) {}
    void BeginFrame() override {
        std::vector<Vector2> pending;
        // Emptying the queue first means a click added while these are handled waits for the next
        // BeginFrame and cannot disturb the loop.
        pending.swap(_pending);
        for (const Vector2& p : pending) {
            UiRaycaster::ClickAt(_engine.GetScene(), p);
        }
    }
    void Add(const Vector2& p) { _pending.push_back(p); }

private:
    Engine& _engine;
    std::vector<Vector2> _pending;
};

} // namespace

HeadlessFrontend::HeadlessFrontend(Engine& engine, float frameDelta) : _engine(engine), _frameDelta(frameDelta) {
    // The initialiser stored the argument as given; this replaces zero or a negative value with
    // the default.
    SetFrameDelta(frameDelta);
}

void HeadlessFrontend::SetFrameDelta(float seconds) {
    if (seconds > 0.0f) {
        _frameDelta = seconds;
        return;
    }
    const int fps = _engine.TargetFrameRate();
    _frameDelta = fps > 0 ? 1.0f / static_cast<float>(fps) : 1.0f / 60.0f;
}

void HeadlessFrontend::Start(const char* firstScene) {
    if (!_engine.Started()) {
        _engine.Start(firstScene != nullptr ? firstScene : "");
    }
}

void HeadlessFrontend::Schedule(const PointerEvent& event) {
    PointerEvent e = event;
    // Relative becomes absolute: after 10 frames, an event 2 frames ahead is stored as 12.
    // Negative offsets count as 0.
    e.frame = _framesRun + std::max(0, event.frame);
    _script.push_back(e);
    // FeedScripted stops at the first event not yet due, so the list must stay sorted. Stability
    // keeps events of one frame in the order they were scheduled, such as a press before its
    // release.
    std::stable_sort(_script.begin(), _script.end(),
                     [](const PointerEvent& a, const PointerEvent& b) { return a.frame < b.frame; });
}

void HeadlessFrontend::PointerDown(const Vector2& position, int inFrames) {
    Schedule({inFrames, PointerEvent::Kind::Down, position});
}

void HeadlessFrontend::PointerMove(const Vector2& position, int inFrames) {
    Schedule({inFrames, PointerEvent::Kind::Move, position});
}

void HeadlessFrontend::PointerUp(const Vector2& position, int inFrames) {
    Schedule({inFrames, PointerEvent::Kind::Up, position});
}

void HeadlessFrontend::Hold(const Vector2& position, float seconds) {
    // Rounds up to whole frames; the small subtraction stops a quotient like 6.00001 from becoming
    // 7. At least one frame separates press and release, so a Tap of 0 seconds is still held for a
    // frame.
    const int frames = std::max(1, static_cast<int>(std::ceil(seconds / _frameDelta - 1e-4f)));
    PointerDown(position, 0);
    PointerUp(position, frames);
}

void HeadlessFrontend::FeedScripted() {
    Input& input = _engine.GetInput();
    size_t used = 0;
    for (const PointerEvent& e : _script) {
        if (e.frame > _framesRun) {
            break;
        }
        ++used;
        // The position goes in before the button, so the press or release happens where the event
        // says.
        input.FeedMousePosition(e.position);
        switch (e.kind) {
        case PointerEvent::Kind::Down:
            input.FeedMouseButton(0, true);
            break;
        case PointerEvent::Kind::Move:
            break;
        case PointerEvent::Kind::Up:
            input.FeedMouseButton(0, false);
            if (_clickUi) {
                _engine.UseModule<HeadlessUiClicks>().Add(e.position);
            }
            break;
        }
    }
    // Everything due sits at the front, so dropping the first used entries leaves just the later
    // ones.
    _script.erase(_script.begin(), _script.begin() + static_cast<std::ptrdiff_t>(used));
}

void HeadlessFrontend::RunFrames(int frames) {
    Start();
    for (int i = 0; i < frames && !_engine.HasQuit(); ++i) {
        FeedScripted();
        if (_autopilot) {
            _autopilot(_engine, _framesRun);
        }
        _engine.Frame(_frameDelta, _draw);
        ++_framesRun;
        // Quitting waits until the frame is complete and counted; HasQuit then ends this loop and
        // later calls.
        if (_engine.QuitRequested()) {
            _engine.Quit();
        }
    }
}

bool HeadlessFrontend::RunUntil(const std::function<bool()>& condition, int maxFrames) {
    Start();
    if (condition()) {
        return true;
    }
    for (int i = 0; i < maxFrames && !_engine.HasQuit(); ++i) {
        // One frame at a time, so the condition is tested after each and no frame runs once it
        // holds.
        RunFrames(1);
        if (condition()) {
            return true;
        }
    }
    return false;
}

void HeadlessFrontend::RunSeconds(float seconds) {
    // At 1/60 s, 0.5 seconds is 30 frames; zero or negative seconds run none.
    RunFrames(std::max(0, static_cast<int>(std::ceil(seconds / _frameDelta - 1e-4f))));
}

} // namespace engine
