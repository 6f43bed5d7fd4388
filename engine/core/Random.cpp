/*
 * Generates repeatable random numbers, points and directions from one 64-bit seed. The draws here
 * come from NextU64, which advances the shared four-word state, so adding or removing a draw
 * shifts the results that follow. Rejection loops make the number of steps per call vary.
 */
#include "engine/core/Random.h"

namespace engine {

namespace {

// Advances x in place, so repeated calls yield different words. The mixing is one-to-one, so Seed
// cannot fill the state with four zeros, from which NextU64 would never leave zero.
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// k must be 1 to 63; 0 would shift by 64, which is undefined.
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

} // namespace

Random::Random(uint64_t seed) { Seed(seed); }

void Random::Seed(uint64_t seed) {
    uint64_t s = seed;
    for (uint64_t& v : _state) {
        v = SplitMix(s);
    }
}

// xoshiro256**
uint64_t Random::NextU64() {
    const uint64_t result = Rotl(_state[1] * 5, 7) * 9;
    const uint64_t t = _state[1] << 17;
    _state[2] ^= _state[0];
    _state[3] ^= _state[1];
    _state[1] ^= _state[2];
    _state[0] ^= _state[3];
    _state[2] ^= t;
    _state[3] = Rotl(_state[3], 45);
    return result;
}

int Random::Range(int min, int max) {
    if (max <= min) {
        return min;
    }
    // Widened first because max - min can overflow an int. The limit below is a multiple of span,
    // so the remainder favours no value.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
    // Rejection keeps every value equally likely.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t v;
    do {
        v = NextU64();
    } while (v >= limit);
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(v % span));
}

float Random::Value() {
    // 2^24 + 1 equally spaced values, 0 and 1 both reachable.
    constexpr uint64_t steps = (1ull << 24) + 1;
    const uint64_t limit = UINT64_MAX - UINT64_MAX % steps;
    uint64_t v;
    do {
        v = NextU64();
    } while (v >= limit);
    return static_cast<float>(static_cast<double>(v % steps) / static_cast<double>(1ull << 24));
}

float Random::Range(float min, float max) {
    if (max <= min) {
        return min;
    }
    const float v = min + (max - min) * Value();
    // Rounding in the product and sum can land just above max.
    return v > max ? max : v;
}

// Draws from the enclosing square until a point falls in the circle, about 78 percent of tries.
Vector2 Random::InsideUnitCircle() {
    for (;;) {
        const Vector2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (p.SqrMagnitude() <= 1.0f) {
            return p;
        }
    }
}

Vector3 Random::InsideUnitSphere() {
    for (;;) {
        const Vector3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (p.SqrMagnitude() <= 1.0f) {
            return p;
        }
    }
}

Vector3 Random::OnUnitSphere() {
    for (;;) {
        const Vector3 p = InsideUnitSphere();
        // Points within 0.01 of the centre are redrawn, as their direction would be imprecise.
        if (p.SqrMagnitude() > 1e-4f) {
            return p.Normalized();
        }
    }
}

} // namespace engine
