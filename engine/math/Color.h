/*
 * A colour value, opaque white by default, compared exactly and blended part by part, alpha
 * included; nothing here clamps.
 */
#pragma once
// Linear RGBA colour, components in [0, 1].

namespace engine {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Grey() { return {0.5f, 0.5f, 0.5f, 1}; }
};

constexpr Color Lerp(Color a, Color b, float t) {
    // t may leave [0, 1] and then extrapolates: from 0 to 1, t = 1.5 gives 1.5.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

}  // namespace engine
