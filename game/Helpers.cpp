/*
 * Maps a value linearly from one range to another, with or without clamping, and rounds to
 * integers.
 */
#include "game/Helpers.h"

#include <algorithm>
#include <cmath>

namespace game {

float Helpers::LMapUnclamped(float interp, float fromMin, float fromMax, float toMin, float toMax) {
    // fromMin and fromMax must differ, as their distance is the divisor.
    return (interp - fromMin) / (fromMax - fromMin) * (toMax - toMin) + toMin;
}

float Helpers::LMap(float interp, float fromMin, float fromMax, float toMin, float toMax) {
    // Mapping 12 from 0..10 to 100..0 gives -20, clamped to 0.
    const float value = LMapUnclamped(interp, fromMin, fromMax, toMin, toMax);
    // The target range may run downward.
    return std::clamp(value, std::min(toMin, toMax), std::max(toMin, toMax));
}

int Helpers::RoundToNearest(float num) { return static_cast<int>(std::floor(num + 0.5f)); }

} // namespace game
