#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/EngineModule.h"
#include "engine/core/Event.h"
#include "engine/core/FrameGap.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Mathf.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Random.h"
#include "engine/core/Rect.h"
#include "engine/core/Routine.h"
#include "engine/core/RoutineRunner.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/Templates.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

namespace engine {

struct EngineConfig {
    uint64_t randomSeed = 0x5EEDu;
    bool consoleLog = true; // also print log lines to stdout / stderr
    int screenWidth = 1080;
    int screenHeight = 1920;
};

enum class StartupPhase { BeforeSceneLoad, AfterSceneLoad };

// One running game: owns the scene, time, input, templates, random source, log and the modules
// (physics and services). There are no globals; components reach it through their object.
class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Scene& GetScene() { return *_scene; }
    Time& GetTime() { return _time; }
    Input& GetInput() { return _input; }
    Screen& GetScreen() { return _screen; }
    Templates& GetTemplates() { return _templates; }
    Random& GetRandom() { return _random; }
    Log& GetLog() { return _log; }
    RoutineRunner& GetRoutines() { return _routines; }
    // Where other threads hand work to this engine's frame loop.
    MainThreadQueue& GetMainThreadQueue() { return _mainThreadQueue; }

    // Hooks run by Start, before and after the first scene is loaded.
    void AddStartupHook(StartupPhase phase, std::function<void(Engine&)> hook);
    // Runs the before-load hooks, loads the first scene (if named), runs the after-load hooks.
    void Start(std::string_view firstScene = {});
    bool Started() const { return _started; }

    // One frame, `realDelta` real seconds after the previous one: work posted to the main-thread queue,
    // pending starts, the physics steps time asks for, frame ticks, routines, after-tick notifications,
    // `draw`, end-of-frame routines, pending destroys and scene loads.
    void Frame(double realDelta, const std::function<void()>& draw = {});
    // Between two frames, on the frame loop's thread (a frame loop calls it when the main-thread queue wakes it, see
    // FrameGap): the routines waiting for work that has ended go on now rather than at the next frame. Not a frame:
    // time and input stay as they are, the queue is not drained, no notification runs; a destroy or a scene load
    // they ask for waits for the next frame's end, as it would in a frame.
    void ServeBetweenFrames();
    // Inside Frame or ServeBetweenFrames: destroys and scene loads wait for the frame's end.
    bool InFrame() const { return _inFrame; }

    // The application going to the background and back: OnApplicationPause to every component.
    void SetPaused(bool paused);
    bool Paused() const { return _paused; }
    // OnApplicationQuit to every component, then every object is destroyed. Idempotent.
    void Quit();
    bool HasQuit() const { return _quit; }
    // Game code asking to quit; the frontend ends its loop and calls Quit.
    void RequestQuit() { _quitRequested = true; }
    bool QuitRequested() const { return _quitRequested; }

    // Frames per second the frontend aims for; 0 or less: as fast as it can (or vsync).
    int TargetFrameRate() const { return _targetFrameRate; }
    void SetTargetFrameRate(int fps) { _targetFrameRate = fps; }

    // The module of that type, created with T(Engine&) on first use.
    template <class T> T& UseModule() {
        if (T* existing = FindModule<T>()) {
            return *existing;
        }
        auto owned = std::make_unique<T>(*this);
        T& ref = *owned;
        _modules.emplace_back(&typeid(T), std::move(owned));
        return ref;
    }
    template <class T> T* FindModule() const {
        for (const auto& m : _modules) {
            if (*m.first == typeid(T)) {
                return static_cast<T*>(m.second.get());
            }
        }
        return nullptr;
    }

private:
    Log _log;
    MainThreadQueue _mainThreadQueue{_log}; // after the log, before everything whose work it may hold
    Time _time;
    Input _input;
    Screen _screen;
    Templates _templates;
    Random _random;
    RoutineRunner _routines;
    std::vector<std::pair<const std::type_info*, std::unique_ptr<EngineModule>>> _modules;
    std::unique_ptr<Scene> _scene;
    std::vector<std::pair<StartupPhase, std::function<void(Engine&)>>> _hooks;
    int _targetFrameRate = 60;
    bool _started = false;
    bool _inFrame = false;
    bool _paused = false;
    bool _quit = false;
    bool _quitRequested = false;
};

} // namespace engine
