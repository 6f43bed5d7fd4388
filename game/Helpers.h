#pragma once

namespace game {

// Small numeric and device helpers shared by the game's UI.
class Helpers {
public:
    // No device is treated as having a notched screen.
    static bool IsIPhoneX() { return false; }
    static float LMapUnclamped(float interp, float fromMin, float fromMax, float toMin, float toMax);
    static float LMap(float interp, float fromMin, float fromMax, float toMin, float toMax);
    // Halves round up, negatives included: -2.5 gives -2.
    static int RoundToNearest(float num);
};

} // namespace game
