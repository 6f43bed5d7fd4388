/*
 * Computes the value of an animation at time t as b plus a share of c, the share going from 0 at t
 * = 0 to 1 at t = d. Most curves first scale t by d, so d must not be zero. The InOut forms scale
 * by d / 2 instead, join two half-size curves at t = 1 and have to agree there on b + c / 2. No
 * state is kept between calls.
 */
#include "game/Easing.h"

#include <cmath>
#include <numbers>

namespace game {

namespace {
constexpr float PI = std::numbers::pi_v<float>;
// Sets how far Back overshoots: In dips about 10% of c below b, near t = 0.42 d.
constexpr float BACK_OVERSHOOT = 1.70158f;
} // namespace

float Linear::None(float t, float b, float c, float d) { return c * t / d + b; }

float Back::In(float t, float b, float c, float d) {
    const float s = BACK_OVERSHOOT;
    t /= d;
    return c * t * t * ((s + 1) * t - s) + b;
}
float Back::Out(float t, float b, float c, float d) {
    const float s = BACK_OVERSHOOT;
    t = t / d - 1;
    return c * (t * t * ((s + 1) * t + s) + 1) + b;
}
float Back::InOut(float t, float b, float c, float d) {
    // Each half is scaled by c / 2, which would halve the overshoot too; the larger factor keeps
    // it at about 10% of c.
    const float s = BACK_OVERSHOOT * 1.525f;
    t /= d / 2;
    if (t < 1) {
        return c / 2 * (t * t * ((s + 1) * t - s)) + b;
    }
    t -= 2;
    return c / 2 * (t * t * ((s + 1) * t + s) + 2) + b;
}

// Four parabolas with the same steepness, 7.5625 being 2.75 squared. Each later one is shifted to
// its own lowest point, at 0.75, 0.9375 and 0.984375 of c, and they meet at c: at t = 1 / 2.75 the
// first gives 7.5625 / 7.5625 = 1. Changing one constant alone would make the value jump.
float Bounce::Out(float t, float b, float c, float d) {
    t /= d;
    if (t < 1 / 2.75f) {
        return c * (7.5625f * t * t) + b;
    }
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return c * (7.5625f * t * t + 0.75f) + b;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return c * (7.5625f * t * t + 0.9375f) + b;
    }
    t -= 2.625f / 2.75f;
    return c * (7.5625f * t * t + 0.984375f) + b;
}
// Out played backwards and turned over: at t = 0 it is c - c + b = b.
float Bounce::In(float t, float b, float c, float d) { return c - Out(d - t, 0, c, d) + b; }
float Bounce::InOut(float t, float b, float c, float d) {
    if (t < d / 2) {
        return In(t * 2, 0, c, d) * 0.5f + b;
    }
    return Out(t * 2 - d, 0, c, d) * 0.5f + c * 0.5f + b;
}

// t must not pass d, or the root's argument turns negative and the result is NaN.
float Circ::In(float t, float b, float c, float d) {
    t /= d;
    return -c * (std::sqrt(1 - t * t) - 1) + b;
}
float Circ::Out(float t, float b, float c, float d) {
    t = t / d - 1;
    return c * std::sqrt(1 - t * t) + b;
}
float Circ::InOut(float t, float b, float c, float d) {
    t /= d / 2;
    if (t < 1) {
        return -c / 2 * (std::sqrt(1 - t * t) - 1) + b;
    }
    t -= 2;
    return c / 2 * (std::sqrt(1 - t * t) + 1) + b;
}

float Cubic::In(float t, float b, float c, float d) {
    t /= d;
    return c * t * t * t + b;
}
float Cubic::Out(float t, float b, float c, float d) {
    t = t / d - 1;
    return c * (t * t * t + 1) + b;
}
float Cubic::InOut(float t, float b, float c, float d) {
    t /= d / 2;
    if (t < 1) {
        return c / 2 * t * t * t + b;
    }
    // Moves the second half to -1..0, where the cube rises to 0. At t = 0.75 d, t is 1.5 and then
    // -0.5, giving c / 2 * (-0.125 + 2) = 0.9375 c.
    t -= 2;
    return c / 2 * (t * t * t + 2) + b;
}

float Elastic::In(float t, float b, float c, float d) {
    // The formula starts slightly off b, as 2^-10 is not zero, so the start is returned exactly.
    if (t == 0) {
        return b;
    }
    t /= d;
    if (t == 1) {
        return b + c;
    }
    // The wave's period is 0.3 d and s is a quarter of it, so at the end the sine is -1 and the
    // value lands on b + c.
    const float p = d * 0.3f;
    const float a = c;
    const float s = p / 4;
    t -= 1;
    const float postFix = a * std::pow(2.0f, 10 * t);
    return -(postFix * std::sin((t * d - s) * (2 * PI) / p)) + b;
}
float Elastic::Out(float t, float b, float c, float d) {
    if (t == 0) {
        return b;
    }
    t /= d;
    if (t == 1) {
        return b + c;
    }
    const float p = d * 0.3f;
    const float a = c;
    const float s = p / 4;
    return a * std::pow(2.0f, -10 * t) * std::sin((t * d - s) * (2 * PI) / p) + c + b;
}
float Elastic::InOut(float t, float b, float c, float d) {
    if (t == 0) {
        return b;
    }
    // t now runs to 2, hence the different end test. At t = 1 both halves give c / 2, the sine
    // being -1 there.
    t /= d / 2;
    if (t == 2) {
        return b + c;
    }
    const float p = d * 0.45f;
    const float a = c;
    const float s = p / 4;
    if (t < 1) {
        t -= 1;
        const float postFix = a * std::pow(2.0f, 10 * t);
        return -0.5f * (postFix * std::sin((t * d - s) * (2 * PI) / p)) + b;
    }
    t -= 1;
    const float postFix = a * std::pow(2.0f, -10 * t);
    return postFix * std::sin((t * d - s) * (2 * PI) / p) * 0.5f + c + b;
}

// The power is still 2^-10 at t = 0, about 0.001 of c, so the start is a case of its own; Out does
// the same at its end.
float Expo::In(float t, float b, float c, float d) { return t == 0 ? b : c * std::pow(2.0f, 10 * (t / d - 1)) + b; }
float Expo::Out(float t, float b, float c, float d) {
    return t == d ? b + c : c * (-std::pow(2.0f, -10 * t / d) + 1) + b;
}
float Expo::InOut(float t, float b, float c, float d) {
    if (t == 0) {
        return b;
    }
    if (t == d) {
        return b + c;
    }
    t /= d / 2;
    if (t < 1) {
        return c / 2 * std::pow(2.0f, 10 * (t - 1)) + b;
    }
    t -= 1;
    return c / 2 * (-std::pow(2.0f, -10 * t) + 2) + b;
}

float Quad::In(float t, float b, float c, float d) {
    t /= d;
    return c * t * t + b;
}
float Quad::Out(float t, float b, float c, float d) {
    t /= d;
    return -c * t * (t - 2) + b;
}
float Quad::InOut(float t, float b, float c, float d) {
    t /= d / 2;
    if (t < 1) {
        return c / 2 * t * t + b;
    }
    // Shifted by 1, not 2, since this half uses t * (t - 2): it gives -c / 2 * (0 - 1) = c / 2 at
    // the middle and c at the end.
    t -= 1;
    return -c / 2 * (t * (t - 2) - 1) + b;
}

float Quart::In(float t, float b, float c, float d) {
    t /= d;
    return c * t * t * t * t + b;
}
float Quart::Out(float t, float b, float c, float d) {
    t = t / d - 1;
    // An even power loses the sign of t - 1, so the curve is negated here, unlike in Cubic and
    // Quint.
    return -c * (t * t * t * t - 1) + b;
}
float Quart::InOut(float t, float b, float c, float d) {
    t /= d / 2;
    if (t < 1) {
        return c / 2 * t * t * t * t + b;
    }
    t -= 2;
    return -c / 2 * (t * t * t * t - 2) + b;
}

float Quint::In(float t, float b, float c, float d) {
    t /= d;
    return c * t * t * t * t * t + b;
}
float Quint::Out(float t, float b, float c, float d) {
    t = t / d - 1;
    return c * (t * t * t * t * t + 1) + b;
}
float Quint::InOut(float t, float b, float c, float d) {
    t /= d / 2;
    if (t < 1) {
        return c / 2 * t * t * t * t * t + b;
    }
    t -= 2;
    return c / 2 * (t * t * t * t * t + 2) + b;
}

// The cosine falls from 1 to 0 over a quarter turn, so -c * cos + c climbs from 0 to c.
float Sine::In(float t, float b, float c, float d) { return -c * std::cos(t / d * (PI / 2)) + c + b; }
float Sine::Out(float t, float b, float c, float d) { return c * std::sin(t / d * (PI / 2)) + b; }
float Sine::InOut(float t, float b, float c, float d) { return -c / 2 * (std::cos(PI * t / d) - 1) + b; }

} // namespace game
