/*
 * Drives one game from start-up through its frames to shutdown. Start loads the first scene
 * between two rounds of hooks; Frame, which calls Start itself if needed, hands control in a fixed
 * order to the queue, modules, scene and routines. _inFrame marks the time when destroys and loads
 * are deferred. Once _quit is set, Frame, ServeBetweenFrames and SetPaused do nothing.
 */
#include "engine/core/Engine.h"

namespace engine {

Engine::Engine(EngineConfig config)
    : _log(config.consoleLog),
      _random(config.randomSeed),
      _routines(_time, _log),
      _scene(std::make_unique<Scene>(*this)) {
    _screen.SetSize(config.screenWidth, config.screenHeight);
}

Engine::~Engine() {
    Quit();
    _routines.Clear();
    // Objects before modules: their OnDestroy may still talk to physics.
    _scene.reset();
    // Newest first: a module that asks for another in its constructor is stored after it, so it
    // goes before the one it depends on.
    while (!_modules.empty()) {
        _modules.pop_back();
    }
}

void Engine::AddStartupHook(StartupPhase phase, std::function<void(Engine&)> hook) {
    _hooks.emplace_back(phase, std::move(hook));
}

void Engine::Start(std::string_view firstScene) {
    if (_started) {
        return;
    }
    _started = true;
    auto run = [this](StartupPhase phase) {
        // Indexed, and the hook is copied, because a hook may call AddStartupHook and reallocate
        // the vector. One added for the running phase still runs in this pass.
        for (size_t i = 0; i < _hooks.size(); ++i) {
            if (_hooks[i].first != phase) {
                continue;
            }
            auto hook = _hooks[i].second;
            try {
                hook(*this);
            } catch (const std::exception& e) {
                _log.Error(std::string("Start-up hook threw: ") + e.what());
            }
        }
    };
    run(StartupPhase::BeforeSceneLoad);
    if (!firstScene.empty()) {
        _scene->LoadScene(firstScene);
    }
    run(StartupPhase::AfterSceneLoad);
}

void Engine::Frame(double realDelta, const std::function<void()>& draw) {
    if (_quit) {
        return;
    }
    if (!_started) {
        Start();
    }
    _inFrame = true;
    _time.BeginFrame(realDelta);
    _input.BeginFrame();
    _mainThreadQueue.Drain();
    for (auto& m : _modules) {
        m.second->BeginFrame();
    }
    _scene->StartPending();

    const int steps = _time.TakePhysicsSteps();
    for (int i = 0; i < steps; ++i) {
        _time.BeginPhysicsStep();
        _scene->FixedUpdateAll();
        for (size_t m = 0; m < _modules.size(); ++m) {
            _modules[m].second->PhysicsStep(_time.FixedDeltaTime());
        }
        _routines.ResumeAfterPhysicsStep();
        _time.EndPhysicsStep();
    }

    // Components that joined during the physics steps start before their first tick.
    _scene->StartPending();
    _scene->UpdateAll();
    _routines.ResumeAfterFrameTicks();
    _scene->LateUpdateAll();
    if (draw) {
        draw();
    }
    _routines.ResumeEndOfFrame();
    _scene->EndOfFrame();
    for (size_t m = 0; m < _modules.size(); ++m) {
        _modules[m].second->EndFrame();
    }
    _inFrame = false;
}

void Engine::ServeBetweenFrames() {
    if (_quit || !_started || _inFrame) {
        return;
    }
    _inFrame = true;
    _routines.ResumeWorkDone();
    _inFrame = false;
}

void Engine::SetPaused(bool paused) {
    // Frame does not test _paused, so holding back frames while paused is up to its caller.
    if (_paused == paused || _quit) {
        return;
    }
    _paused = paused;
    _scene->PauseAll(paused);
}

void Engine::Quit() {
    if (_quit) {
        return;
    }
    // Set first, so a Quit called from OnApplicationQuit or OnDestroy returns at once.
    _quit = true;
    if (_scene) {
        _scene->QuitAll();
        _scene->DestroyAll();
    }
    _routines.Clear();
}

} // namespace engine
