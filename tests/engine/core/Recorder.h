/*
 * Gives tests a component that turns engine notifications into text, so that call order can be
 * compared as a list of strings, and an engine configuration with console logging off.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/core/Engine.h"

// A component that writes every notification it gets into a shared journal.
class Recorder : public engine::Component {
public:
    // Not owned. It must outlive the engine when quitting still notifies this component; while it
    // is null, notifications are dropped.
    std::vector<std::string>* journal = nullptr;
    std::string id;

    void Note(const std::string& what) {
        if (journal != nullptr) {
            journal->push_back(id + ":" + what);
        }
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }
    void OnApplicationQuit() override { Note("Quit"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

inline engine::EngineConfig QuietConfig() {
    engine::EngineConfig c;
    c.consoleLog = false;
    return c;
}
