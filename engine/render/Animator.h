#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

// Animation state as data: the current state name, parameters and triggers. A frontend may show
// the state; rules can react to it. Trigger transitions ("when trigger T is set, go to state
// S") consume the trigger on the next frame tick.
class Animator : public Component {
public:
    // A stable id for a state or parameter name (32-bit FNV-1a).
    static int StringToHash(std::string_view name);

    void Play(std::string_view stateName);
    void Play(int stateHash);
    const std::string& CurrentState() const { return _state; }
    int CurrentStateHash() const { return StringToHash(_state); }
    // Game seconds spent in the current state.
    float StateTime() const { return _stateTime; }
    // Count of Play calls and transitions so far: lets tests see a replay of the same state.
    int StateChanges() const { return _stateChanges; }

    void SetTrigger(std::string_view name);
    void SetTrigger(int hash);
    void ResetTrigger(std::string_view name);
    void ResetTrigger(int hash);
    bool IsTriggerSet(int hash) const;

    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;

    float Speed() const { return _speed; }
    void SetSpeed(float speed) { _speed = speed; }

    // Names the states and triggers so hashes can be turned back into names.
    void AddState(std::string name);
    void AddTriggerTransition(std::string trigger, std::string toState, std::string fromState = {});

    void Update() override;

private:
    struct Transition {
        int trigger;
        std::string from; // empty: from any state
        std::string to;
    };
    std::string NameOf(int hash) const;

    std::string _state;
    float _stateTime = 0.0f;
    int _stateChanges = 0;
    float _speed = 1.0f;
    std::vector<int> _triggers;
    std::map<int, std::string> _names;
    std::map<int, float> _floats;
    std::map<int, int> _ints;
    std::map<int, bool> _bools;
    std::vector<Transition> _transitions;
};

} // namespace engine
