/*
 * Holds an RGBA colour in one template whose channel type sets the scale: limit() is the full
 * value, 255 for unsigned char and 1 for float. Constructors and lerp take floats in that scale
 * and pass them through toChannel, which clamps only integer channels. The converting constructor
 * rescales between the two scales.
 */
#pragma once
#include <algorithm>
#include <limits>
#include <type_traits>

// An RGBA colour. 8-bit channels (0..255) for ofColor, float channels (0..1) for ofFloatColor.
template <class T> class ofColor_ {
  public:
    T r, g, b, a;

    // Opaque white: every channel at the type's full value.
    ofColor_() : r(limitT()), g(limitT()), b(limitT()), a(limitT()) {}
    // Alpha defaults to full, so a one-argument gray is opaque.
    ofColor_(float gray, float alpha = limit())
        : r(toChannel(gray)), g(toChannel(gray)), b(toChannel(gray)), a(toChannel(alpha)) {}
    ofColor_(float red, float green, float blue, float alpha = limit())
        : r(toChannel(red)), g(toChannel(green)), b(toChannel(blue)), a(toChannel(alpha)) {}
    ofColor_(const ofColor_<T>& color, float alpha)
        : r(color.r), g(color.g), b(color.b), a(toChannel(alpha)) {}
    ofColor_(const ofColor_<T>&) = default;
    ofColor_& operator=(const ofColor_<T>&) = default;

    template <class U>
    ofColor_(const ofColor_<U>& other)
        : r(convert<U>(other.r)), g(convert<U>(other.g)), b(convert<U>(other.b)), a(convert<U>(other.a)) {}

    static float limit() {
        // For an integer channel this is the type's maximum, 255 for unsigned char.
        return std::is_floating_point<T>::value ? 1.0f : float(std::numeric_limits<T>::max());
    }

    // Each channel, alpha included, moves towards the target; integer channels are truncated.
    ofColor_& lerp(const ofColor_& target, float amount) {
        // Example: r at 100 moving towards 200 by 0.25 gives 200 × 0.25 + 100 × 0.75 = 125.
        // Amounts outside 0..1 extrapolate, and integer channels then clamp.
        float keep = 1.0f - amount;
        r = toChannel(target.r * amount + r * keep);
        g = toChannel(target.g * amount + g * keep);
        b = toChannel(target.b * amount + b * keep);
        a = toChannel(target.a * amount + a * keep);
        return *this;
    }

    bool operator==(const ofColor_& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const ofColor_& o) const { return !(*this == o); }

    static const ofColor_ white, black, yellow, red, green, blue;

  private:
    static T limitT() { return T(limit()); }

    static T toChannel(float v) {
        if constexpr (std::is_floating_point<T>::value)
            return T(v);
        else
            // Clamped before the cast: a negative alpha is transparent, never wrapped round.
            return T(std::min(std::max(v, 0.0f), limit()));
    }

    // Channels of the same kind are cast. Float to integer clamps to 0..1 and scales, so 0.5
    // becomes 127. Integer to float divides by the source's limit, so 255 becomes 1.
    template <class U> static T convert(U v) {
        if constexpr (std::is_floating_point<T>::value == std::is_floating_point<U>::value)
            return toChannel(float(v));
        else if constexpr (std::is_floating_point<U>::value)
            return toChannel(std::min(std::max(float(v), 0.0f), 1.0f) * limit());
        else
            return T(float(v) / ofColor_<U>::limit());
    }
};

// Built from limit(), so each named colour is full-strength and opaque in either scale.
template <class T> const ofColor_<T> ofColor_<T>::white(limit(), limit(), limit());
template <class T> const ofColor_<T> ofColor_<T>::black(0, 0, 0);
template <class T> const ofColor_<T> ofColor_<T>::yellow(limit(), limit(), 0);
template <class T> const ofColor_<T> ofColor_<T>::red(limit(), 0, 0);
template <class T> const ofColor_<T> ofColor_<T>::green(0, limit(), 0);
template <class T> const ofColor_<T> ofColor_<T>::blue(0, 0, limit());

typedef ofColor_<unsigned char> ofColor;
typedef ofColor_<float> ofFloatColor;
