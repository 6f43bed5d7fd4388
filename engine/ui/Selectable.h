#pragma once

#include "engine/core/Component.h"

namespace engine {

// Base of UI controls the player can use.
class Selectable : public Component {
public:
    bool Interactable() const { return _interactable; }
    void SetInteractable(bool v) { _interactable = v; }
    // Active, enabled, interactable, and no canvas group above forbids it.
    bool IsInteractable() const;

private:
    bool _interactable = true;
};

} // namespace engine
