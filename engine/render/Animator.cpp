/*
 * Runs a small state machine on named states, triggers and parameters, all keyed by the hash of
 * their name. Play is the single place where the state changes; Update reaches it after finding a
 * transition whose trigger is set. _names maps hashes back to text, which is what lets a state be
 * played by hash.
 */
#include "engine/render/Animator.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace engine {

int Animator::StringToHash(std::string_view name) {
    uint32_t h = 2166136261u;
    // Reading bytes as unsigned char keeps those above 127 from being sign-extended into the upper
    // bits of the hash. The multiplication wraps modulo 2^32, which is well defined for unsigned
    // values.
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

void Animator::Play(std::string_view stateName) {
    _names[StringToHash(stateName)] = std::string(stateName);
    _state = std::string(stateName);
    // Playing the current state again also restarts its clock and counts as a change.
    _stateTime = 0.0f;
    ++_stateChanges;
}

// An unregistered hash turns into its decimal text, so 42 enters a state called "42".
void Animator::Play(int stateHash) { Play(NameOf(stateHash)); }

void Animator::SetTrigger(std::string_view name) {
    _names[StringToHash(name)] = std::string(name);
    SetTrigger(StringToHash(name));
}

void Animator::SetTrigger(int hash) {
    // Each hash is held at most once, so setting a trigger twice before a tick still fires one
    // transition.
    if (!IsTriggerSet(hash)) {
        _triggers.push_back(hash);
    }
}

void Animator::ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }

void Animator::ResetTrigger(int hash) {
    _triggers.erase(std::remove(_triggers.begin(), _triggers.end(), hash), _triggers.end());
}

bool Animator::IsTriggerSet(int hash) const {
    return std::find(_triggers.begin(), _triggers.end(), hash) != _triggers.end();
}

void Animator::SetBool(std::string_view name, bool value) { _bools[StringToHash(name)] = value; }
bool Animator::GetBool(std::string_view name) const {
    // Looking up with find, not operator[], keeps reads from inserting entries; a name never set
    // reads as false, and as zero in the getters below.
    auto it = _bools.find(StringToHash(name));
    return it != _bools.end() && it->second;
}
void Animator::SetFloat(std::string_view name, float value) { _floats[StringToHash(name)] = value; }
float Animator::GetFloat(std::string_view name) const {
    auto it = _floats.find(StringToHash(name));
    return it == _floats.end() ? 0.0f : it->second;
}
void Animator::SetInteger(std::string_view name, int value) { _ints[StringToHash(name)] = value; }
int Animator::GetInteger(std::string_view name) const {
    auto it = _ints.find(StringToHash(name));
    return it == _ints.end() ? 0 : it->second;
}

void Animator::AddState(std::string name) { _names[StringToHash(name)] = std::move(name); }

void Animator::AddTriggerTransition(std::string trigger, std::string toState, std::string fromState) {
    // The hash must be taken before the next line moves the string away.
    const int hash = StringToHash(trigger);
    _names[hash] = std::move(trigger);
    _transitions.push_back({hash, std::move(fromState), std::move(toState)});
}

std::string Animator::NameOf(int hash) const {
    auto it = _names.find(hash);
    return it == _names.end() ? std::to_string(hash) : it->second;
}

void Animator::Update() {
    // Time advances before the transitions are checked, so a state entered in this tick starts at
    // exactly 0.
    _stateTime += GetEngine().GetTime().DeltaTime() * _speed;
    for (const Transition& t : _transitions) {
        if (IsTriggerSet(t.trigger) && (t.from.empty() || t.from == _state)) {
            ResetTrigger(t.trigger);
            Play(t.to);
            // At most one transition runs per tick, and the one added first wins. Other triggers
            // stay set for later ticks, as does one whose from state does not match.
            return;
        }
    }
}

} // namespace engine
