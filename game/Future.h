#pragma once

#include <functional>
#include <memory>

namespace engine {
class Component;
}

namespace game {

// A one-shot timer in real time: fires its action once the real time since start-up reaches `when`.
// It checks at once and then at the end of every frame, on a routine of its host; a delay of 0 fires
// inside the constructor. Copies share the one timer.
class Future {
public:
    Future(engine::Component& host, float seconds, std::function<void()> finished);

    bool Finished() const { return _state->finished; }
    double When() const { return _state->when; }

private:
    struct State {
        double when = 0;
        std::function<void()> action;
        bool finished = false;
    };
    std::shared_ptr<State> _state;
};

} // namespace game
