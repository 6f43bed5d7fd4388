#include "engine/core/Time.h"

namespace engine {

void Time::BeginFrame(double realDelta) {
    if (!(realDelta > 0.0)) {
        realDelta = 0.0;
    }
    ++_frameCount;
    _realtime += realDelta;
    const double capped = realDelta > _maximumDeltaTime ? _maximumDeltaTime : realDelta;
    _unscaledDeltaTime = static_cast<float>(capped);
    _unscaledTime += capped;
    _deltaTime = static_cast<float>(capped * _timeScale);
    _gameTime += static_cast<double>(_deltaTime);
    _smoothDeltaTime = _frameCount == 1 ? _deltaTime : _smoothDeltaTime + (_deltaTime - _smoothDeltaTime) * 0.2f;
    _accumulator += static_cast<double>(_deltaTime);
}

int Time::TakePhysicsSteps() {
    // A little slack so 0.02 s frames do not drift into an extra or a missing step.
    const double step = _fixedDeltaTime;
    int steps = 0;
    while (_accumulator + 1e-7 >= step && steps < _maxStepsPerFrame) {
        _accumulator -= step;
        ++steps;
    }
    if (steps == _maxStepsPerFrame && _accumulator >= step) {
        // Too far behind: drop the rest instead of spiralling.
        _accumulator = 0.0;
    }
    if (_accumulator < 0.0) {
        _accumulator = 0.0;
    }
    return steps;
}

void Time::BeginPhysicsStep() {
    _inPhysicsStep = true;
    _fixedTime += _fixedDeltaTime;
}

} // namespace engine
