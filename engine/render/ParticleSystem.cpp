/*
 * Models a particle effect purely as timers: Play restarts them, and Update advances either the
 * play time or, once emission has ended, the time since then that IsAlive compares with the
 * lifetime.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/core/Engine.h"

namespace engine {

void ParticleSystem::Play() {
    _playing = true;
    _time = 0.0f;
    _sinceStop = 0.0f;
    _emittedOnce = true;
    ++_playCount;
}

void ParticleSystem::Stop() {
    // Without this check a second Stop would restart the lifetime countdown and keep IsAlive true
    // longer.
    if (_playing) {
        _playing = false;
        _sinceStop = 0.0f;
    }
}

void ParticleSystem::Clear() {
    _emittedOnce = false;
    _sinceStop = _description.startLifetime;
}

bool ParticleSystem::IsAlive() const { return _playing || (_emittedOnce && _sinceStop < _description.startLifetime); }

void ParticleSystem::OnEnable() {
    if (_playOnAwake && !_playing) {
        Play();
    }
}

void ParticleSystem::Update() {
    const float dt = GetEngine().GetTime().DeltaTime();
    if (_playing) {
        _time += dt;
        if (!_loop && _time >= _duration) {
            _playing = false;
            _sinceStop = 0.0f;
        }
        return;
    }
    _sinceStop += dt;
}

} // namespace engine
