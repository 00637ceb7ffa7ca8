/*
 * Plain 2D and 3D float vectors with componentwise arithmetic, lengths, normalising, limiting and
 * rotation; ofPoint is the 3D one. Binary operators return new values, while compound assignments
 * and limit, normalize and rotate change the vector in place and return it for chaining. An
 * ofVec2f converts implicitly to an ofVec3f with z 0. Angles are in degrees, turned to radians in
 * double before being narrowed to float.
 */
#pragma once
#include <cmath>

namespace ofVectorMathDetail {
// Multiplied in double and narrowed to float only after the product is formed.
constexpr double degreesToRadians = 3.14159265358979323846 / 180.0;
}

class ofVec2f {
  public:
    float x, y;

    // With default arguments this also converts a lone float implicitly: ofVec2f v = 3 gives (3,
    // 0).
    ofVec2f(float x = 0, float y = 0) : x(x), y(y) {}

    ofVec2f operator+(const ofVec2f& v) const { return ofVec2f(x + v.x, y + v.y); }
    ofVec2f operator-(const ofVec2f& v) const { return ofVec2f(x - v.x, y - v.y); }
    // Componentwise products and quotients, not dot or cross; a zero component in the divisor
    // gives inf or NaN by float rules.
    ofVec2f operator*(const ofVec2f& v) const { return ofVec2f(x * v.x, y * v.y); }
    ofVec2f operator/(const ofVec2f& v) const { return ofVec2f(x / v.x, y / v.y); }
    ofVec2f operator*(float f) const { return ofVec2f(x * f, y * f); }
    ofVec2f operator/(float f) const { return ofVec2f(x / f, y / f); }
    ofVec2f operator-() const { return ofVec2f(-x, -y); }
    ofVec2f& operator+=(const ofVec2f& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    ofVec2f& operator-=(const ofVec2f& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    ofVec2f& operator*=(const ofVec2f& v) {
        x *= v.x;
        y *= v.y;
        return *this;
    }
    ofVec2f& operator/=(const ofVec2f& v) {
        x /= v.x;
        y /= v.y;
        return *this;
    }
    ofVec2f& operator*=(float f) {
        x *= f;
        y *= f;
        return *this;
    }
    ofVec2f& operator/=(float f) {
        x /= f;
        y /= f;
        return *this;
    }
    // Exact float comparison with no tolerance, so results of different arithmetic paths may
    // compare unequal.
    bool operator==(const ofVec2f& v) const { return x == v.x && y == v.y; }
    bool operator!=(const ofVec2f& v) const { return !(*this == v); }

    // Comparisons such as limit use this to avoid a square root.
    float lengthSquared() const { return x * x + y * y; }
    float length() const { return std::sqrt(lengthSquared()); }
    float dot(const ofVec2f& v) const { return x * v.x + y * v.y; }
    float distance(const ofVec2f& v) const { return (*this - v).length(); }

    // Scales down to length max when longer, keeping the direction; shorter vectors are kept.
    ofVec2f& limit(float max) {
        float squared = lengthSquared();
        // The squared comparison skips the root when nothing changes, and squared > 0 keeps the
        // division defined. For (3, 4) with max 2.5: 25 > 6.25, scale = 2.5 / 5 = 0.5, giving
        // (1.5, 2).
        if (squared > max * max && squared > 0) {
            float scale = max / std::sqrt(squared);
            x *= scale;
            y *= scale;
        }
        return *this;
    }
    ofVec2f& normalize() {
        float len = length();
        // A zero vector stays zero instead of becoming NaN.
        if (len > 0) {
            x /= len;
            y /= len;
        }
        return *this;
    }
    // Works on a copy; the original is unchanged.
    ofVec2f getNormalized() const { return ofVec2f(*this).normalize(); }

    // Counter-clockwise in a y-up frame (clockwise on screen, where y points down).
    ofVec2f& rotate(float angleDegrees) {
        // Rotating (1, 0) by 90 gives about (0, 1); cos of the float angle is tiny but not exactly
        // 0, so x is not exactly 0.
        float theta = float(angleDegrees * ofVectorMathDetail::degreesToRadians);
        float c = std::cos(theta), s = std::sin(theta);
        float nx = x * c - y * s;
        y = x * s + y * c;
        x = nx;
        return *this;
    }
};

// Lets the scalar stand on the left, as in 2 * v.
inline ofVec2f operator*(float f, const ofVec2f& v) {
    return v * f;
}

class ofVec3f {
  public:
    float x, y, z;

    ofVec3f(float x = 0, float y = 0, float z = 0) : x(x), y(y), z(z) {}
    // Implicit, so a 2D vector can be passed wherever a 3D one is expected.
    ofVec3f(const ofVec2f& v) : x(v.x), y(v.y), z(0) {}

    ofVec3f operator+(const ofVec3f& v) const { return ofVec3f(x + v.x, y + v.y, z + v.z); }
    ofVec3f operator-(const ofVec3f& v) const { return ofVec3f(x - v.x, y - v.y, z - v.z); }
    ofVec3f operator*(const ofVec3f& v) const { return ofVec3f(x * v.x, y * v.y, z * v.z); }
    ofVec3f operator/(const ofVec3f& v) const { return ofVec3f(x / v.x, y / v.y, z / v.z); }
    ofVec3f operator*(float f) const { return ofVec3f(x * f, y * f, z * f); }
    ofVec3f operator/(float f) const { return ofVec3f(x / f, y / f, z / f); }
    ofVec3f operator-() const { return ofVec3f(-x, -y, -z); }
    ofVec3f& operator+=(const ofVec3f& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    ofVec3f& operator-=(const ofVec3f& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    ofVec3f& operator*=(const ofVec3f& v) {
        x *= v.x;
        y *= v.y;
        z *= v.z;
        return *this;
    }
    ofVec3f& operator/=(const ofVec3f& v) {
        x /= v.x;
        y /= v.y;
        z /= v.z;
        return *this;
    }
    ofVec3f& operator*=(float f) {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    ofVec3f& operator/=(float f) {
        x /= f;
        y /= f;
        z /= f;
        return *this;
    }
    bool operator==(const ofVec3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const ofVec3f& v) const { return !(*this == v); }

    float lengthSquared() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(lengthSquared()); }
    float dot(const ofVec3f& v) const { return x * v.x + y * v.y + z * v.z; }
    // Right-handed: (1, 0, 0) cross (0, 1, 0) gives (0, 0, 1).
    ofVec3f cross(const ofVec3f& v) const {
        return ofVec3f(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }
    float distance(const ofVec3f& v) const { return (*this - v).length(); }

    ofVec3f& limit(float max) {
        float squared = lengthSquared();
        if (squared > max * max && squared > 0) {
            float scale = max / std::sqrt(squared);
            x *= scale;
            y *= scale;
            z *= scale;
        }
        return *this;
    }
    ofVec3f& normalize() {
        float len = length();
        if (len > 0) {
            x /= len;
            y /= len;
            z /= len;
        }
        return *this;
    }
    ofVec3f getNormalized() const { return ofVec3f(*this).normalize(); }

    // Right-handed rotation about the axis. About (0, 0, 1) this is exactly
    // x' = x cos - y sin, y' = x sin + y cos, with the angle turned to radians in double.
    ofVec3f& rotate(float angleDegrees, const ofVec3f& axis) {
        // The axis is normalised first, so only its direction matters.
        ofVec3f k = axis.getNormalized();
        float theta = float(angleDegrees * ofVectorMathDetail::degreesToRadians);
        float c = std::cos(theta), s = std::sin(theta);
        // Rodrigues' rotation formula, v cos + (k × v) sin + k (k·v)(1 − cos); this is the shared
        // third term, and the middle terms of nx, ny, nz are the components of k × v.
        float along = k.dot(*this) * (1 - c);
        float nx = x * c - (k.z * y - k.y * z) * s + k.x * along;
        float ny = y * c + (k.z * x - k.x * z) * s + k.y * along;
        float nz = z * c + (k.x * y - k.y * x) * s + k.z * along;
        // All three results are computed from the old components before any is overwritten.
        x = nx;
        y = ny;
        z = nz;
        return *this;
    }
};

inline ofVec3f operator*(float f, const ofVec3f& v) {
    return v * f;
}

// A point is the same type as a 3D vector.
typedef ofVec3f ofPoint;
