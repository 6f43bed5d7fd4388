#pragma once

#include <functional>
#include <memory>

#include "game/Easing.h"

namespace engine {
class Component;
class Time;
} // namespace engine

namespace game {

// A value animator in real time: from startValue to endValue over duration seconds, counted from
// construction. Started on a host component, it updates at once and then at the end of every frame.
// Copies share one animation.
class Tween {
public:
    Tween(const engine::Time& time, float startValue, float endValue, float duration);

    Tween& Linear() { return Ease(game::Linear::None); }
    Tween& QuadIn() { return Ease(Quad::In); }
    Tween& QuadOut() { return Ease(Quad::Out); }
    Tween& QuadInOut() { return Ease(Quad::InOut); }
    Tween& BounceIn() { return Ease(Bounce::In); }
    Tween& BounceOut() { return Ease(Bounce::Out); }
    Tween& BounceInOut() { return Ease(Bounce::InOut); }
    Tween& BackIn() { return Ease(Back::In); }
    Tween& BackOut() { return Ease(Back::Out); }
    Tween& BackInOut() { return Ease(Back::InOut); }
    Tween& CircIn() { return Ease(Circ::In); }
    Tween& CircOut() { return Ease(Circ::Out); }
    Tween& CircInOut() { return Ease(Circ::InOut); }
    Tween& CubicIn() { return Ease(Cubic::In); }
    Tween& CubicOut() { return Ease(Cubic::Out); }
    Tween& CubicInOut() { return Ease(Cubic::InOut); }
    Tween& ElasticIn() { return Ease(Elastic::In); }
    Tween& ElasticOut() { return Ease(Elastic::Out); }
    Tween& ElasticInOut() { return Ease(Elastic::InOut); }
    Tween& ExpoIn() { return Ease(Expo::In); }
    Tween& ExpoOut() { return Ease(Expo::Out); }
    Tween& ExpoInOut() { return Ease(Expo::InOut); }
    Tween& QuartIn() { return Ease(Quart::In); }
    Tween& QuartOut() { return Ease(Quart::Out); }
    Tween& QuartInOut() { return Ease(Quart::InOut); }
    Tween& QuintIn() { return Ease(Quint::In); }
    Tween& QuintOut() { return Ease(Quint::Out); }
    Tween& QuintInOut() { return Ease(Quint::InOut); }
    Tween& SineIn() { return Ease(Sine::In); }
    Tween& SineOut() { return Ease(Sine::Out); }
    Tween& SineInOut() { return Ease(Sine::InOut); }

    Tween& OnUpdate(std::function<void(float)> update);
    Tween& OnFinished(std::function<void()> finished);
    // Runs the tween as a routine of the host. Without a chosen easing the updates get the start value.
    Tween& Start(engine::Component& host);

    float b() const { return _state->startValue; }
    float c() const { return _state->endValue - _state->startValue; }
    float d() const { return _state->duration; }
    float t() const;
    bool Finished() const { return _state->finished; }

private:
    struct State {
        float startValue = 0;
        float endValue = 0;
        float duration = 0;
        double startTime = 0;
        bool finished = false;
        EasingFunction f = nullptr;
        std::function<void(float)> update;
        std::function<void()> finished_;
    };
    Tween& Ease(EasingFunction f);

    const engine::Time& _time;
    std::shared_ptr<State> _state;
};

} // namespace game
