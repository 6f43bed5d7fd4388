#pragma once

#include "engine/core/Color.h"
#include "engine/core/Component.h"

namespace engine {

// What a frontend needs to draw an effect.
struct ParticleDescription {
    Color startColor = Color::White();
    float startSize = 0.2f;
    float startSpeed = 2.0f;
    float startLifetime = 1.0f;
    float emissionRate = 20.0f; // particles per second while emitting
    int burstCount = 0;         // particles emitted at once when it starts
    float spreadAngle = 25.0f;  // cone half-angle in degrees around the object's up axis
    float gravity = 0.0f;       // multiples of the world gravity
};

// A particle effect as state: playing, stopped, elapsed time. Non-looping systems stop on their
// own once their duration (and the particles' lifetime) is over.
class ParticleSystem : public Component {
public:
    void Play();
    // Stops emitting; IsPlaying is false from now on.
    void Stop();
    void Clear();
    bool IsPlaying() const { return _playing; }
    // Particles still alive (emitted within the last lifetime).
    bool IsAlive() const;

    float Duration() const { return _duration; }
    void SetDuration(float seconds) { _duration = seconds > 0.0f ? seconds : 0.0f; }
    bool Loop() const { return _loop; }
    void SetLoop(bool loop) { _loop = loop; }
    bool PlayOnAwake() const { return _playOnAwake; }
    void SetPlayOnAwake(bool play) { _playOnAwake = play; }
    // Seconds since Play.
    float PlayTime() const { return _time; }
    // Number of Play calls: lets tests see a restart.
    int PlayCount() const { return _playCount; }

    const ParticleDescription& Description() const { return _description; }
    ParticleDescription& EditDescription() { return _description; }

    void OnEnable() override;
    void Update() override;

private:
    ParticleDescription _description;
    float _duration = 1.0f;
    float _time = 0.0f;
    float _sinceStop = 0.0f;
    int _playCount = 0;
    bool _loop = false;
    bool _playOnAwake = false;
    bool _playing = false;
    bool _emittedOnce = false;
};

} // namespace engine
