#pragma once

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Button : public Selectable {
public:
    // Click listeners.
    Event<>& OnClick() { return _onClick; }
    // The player's click: calls the listeners when the button can be used. Returns whether it did.
    bool Click();

private:
    Event<> _onClick;
};

} // namespace engine
