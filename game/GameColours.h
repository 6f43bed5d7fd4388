#pragma once

#include "engine/core/Color.h"

namespace game {

// The colours of one character: its body and its armour.
struct CharacterColours {
    engine::Color baseColour;
    engine::Color armourColour;
};

// The colours of one arena: its grass and its cliffs.
struct ArenaColours {
    engine::Color grassColour;
    engine::Color cliffColour;
};

} // namespace game
