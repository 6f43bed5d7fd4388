/*
 * Keeps rules in the order they were added; each Update runs every rule's test and then its
 * success or failure action, so later tests see what earlier actions changed.
 */
#include "game/StateController.h"

namespace game {

void StateController::Add(std::function<bool()> test, std::function<void()> success, std::function<void()> failure) {
    data.push_back(StateData{std::move(test), std::move(success), std::move(failure)});
}

// Actions must not call Add on this controller: push_back may reallocate data while the loop walks
// it.
void StateController::Update() {
    for (const StateData& rule : data) {
        // A rule with an empty test counts as not holding, so its failure action runs.
        if (rule.test && rule.test()) {
            if (rule.success) {
                rule.success();
            }
        } else if (rule.failure) {
            rule.failure();
        }
    }
}

} // namespace game
