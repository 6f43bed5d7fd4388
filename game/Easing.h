/*
 * Declares easing curves as static functions grouped by shape, all with the signature of
 * EasingFunction. A caller can therefore keep a curve such as Quad::Out in a plain function
 * pointer and swap it without other changes. In has its effect at the start, Out at the end and
 * InOut at both. The third argument is the change, not the end value: going from 2 to 5 takes b =
 * 2 and c = 3.
 */
#pragma once

// Robert Penner's easing equations. Every function takes (t elapsed, b start value, c change, d duration).
namespace game {

using EasingFunction = float (*)(float t, float b, float c, float d);

struct Linear {
    static float None(float t, float b, float c, float d);
};

// Leaves the range between b and b + c on the way, so it does not suit values that must stay
// inside it.
struct Back {
    static float In(float t, float b, float c, float d);
    static float Out(float t, float b, float c, float d);
    static float InOut(float t, float b, float c, float d);
};

struct Bounce {
    static float In(float t, float b, float c, float d);
    static float Out(float t, float b, float c, float d);
    static float InOut(float t, float b, float c, float d);
};

struct Circ {
    static float In(float t, float b, float c, float d);
    static float Out(float t, float b, float c, float d);
    static float InOut(float t, float b, float c, float d);
};

struct Cubic {
    static float In(float t, float b, float c, float d);
    static float Out(float t, float b, float c, float d);
    static float InOut(float t, float b, float c, float d);
};

struct Elastic {
    static float In(float t, float b, float c, float d);
    static float Out(float t, float b, float c, float d);
    static float InOut(float t, float b, float c, float d);
};

struct Expo {
    static float In(float t, float b, float c, float d);
    static float Out(float t, float b, float c, float d);
    static float InOut(float t, float b, float c, float d);
};

struct Quad {
    static float In(float t, float b, float c, float d);
    static float Out(float t, float b, float c, float d);
    static float InOut(float t, float b, float c, float d);
};

struct Quart {
    static float In(float t, float b, float c, float d);
    static float Out(float t, float b, float c, float d);
    static float InOut(float t, float b, float c, float d);
};

struct Quint {
    static float In(float t, float b, float c, float d);
    static float Out(float t, float b, float c, float d);
    static float InOut(float t, float b, float c, float d);
};

struct Sine {
    static float In(float t, float b, float c, float d);
    static float Out(float t, float b, float c, float d);
    static float InOut(float t, float b, float c, float d);
};

} // namespace game
