#pragma once

#include <cstdint>

#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

namespace engine {

// The one random source of an engine instance. Seeded, so runs repeat; the draws use our own
// arithmetic rather than the standard distributions, so they also repeat across libraries.
class Random {
public:
    explicit Random(uint64_t seed = 0x5EEDu);

    void Seed(uint64_t seed);

    // Uniform integer in [min, max); gives min when max <= min.
    int Range(int min, int max);
    // Uniform float in [min, max], both ends included.
    float Range(float min, float max);
    // Uniform float in [0, 1].
    float Value();
    Vector2 InsideUnitCircle();
    Vector3 InsideUnitSphere();
    Vector3 OnUnitSphere();
    uint64_t NextU64();

private:
    uint64_t _state[4];
};

} // namespace engine
