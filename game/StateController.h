#pragma once

#include <functional>
#include <vector>

namespace game {

// An ordered list of rules evaluated every frame: each calls its success action when its test holds,
// else its failure action.
class StateController {
public:
    struct StateData {
        std::function<bool()> test;
        std::function<void()> success;
        std::function<void()> failure;
    };

    void Add(std::function<bool()> test, std::function<void()> success, std::function<void()> failure);
    void Update();
    size_t Count() const { return data.size(); }

private:
    std::vector<StateData> data;
};

} // namespace game
