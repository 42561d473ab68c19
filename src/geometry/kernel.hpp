#pragma once
// Single-precision geometry: atom placement from internal coordinates,
// torsion measurement and the guarded arc-cosine. Every formula keeps the
// order of evaluation it is written in; the reports depend on the last bit.
#include <cstdint>

namespace varnelix {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Counts the cosines that fell outside the tolerance; the driver prints one
// warning line per count after the sweep, which is when they would show.
struct Warnings {
    std::int64_t cosTheta = 0;
};

inline constexpr float kDegree = 0.01745328f;  // deliberately not pi/180 rounded
inline constexpr float kPi = 3.1415927f;
inline constexpr float kCosTolerance = 1.000001f;
inline constexpr float kNormalGuard = 0.00001f;
inline constexpr const char* kCosWarning = "  Cos (Theta) is greater than 1 !";

// Column-major 3x3 rotation matrix: r[i + 3*j] is row i, column j.
struct Mat3 {
    float r[9];
    float operator()(int i, int j) const { return r[i + 3 * j]; }
};

// Square root that gives 0 for a negative argument (rounding can make a
// squared length slightly negative).
float sqrtOrZero(float x);
// Arc-cosine in degrees. A cosine beyond +-1 by more than the tolerance is
// counted in `warnings` and gives 0 or 180; a smaller excess is clamped.
float guardedAcosDegrees(float c, Warnings& warnings);
// Unit normal a x b; the zero vector when a x b is degenerate.
Vec3 unitCross(Vec3 a, Vec3 b);
// Unit normal a x b; a degenerate one is scaled by its own length instead.
Vec3 placementNormal(Vec3 a, Vec3 b);
Vec3 normalized(Vec3 v);
// Rotation by `angle` degrees about a unit axis.
Mat3 rotationAbout(Vec3 axis, float angle);
Vec3 rotate(const Mat3& r, Vec3 v);
// The atom bonded to x3 at `dist`, with angle x2-x3-atom and torsion
// x1-x2-x3-atom in degrees.
Vec3 placeAtom(Vec3 x1, Vec3 x2, Vec3 x3, float angle, float torsion, float dist);

// placeAtom in two steps, for a scan that places one atom at many torsions: the
// frame does not depend on the torsion and is computed once; each placement
// then takes one rotation. The values are those of placeAtom, bit for bit.
struct PlacementFrame {
    Vec3 origin;  // x3
    Vec3 axis;    // unit vector x2 -> x3, the torsion axis
    Vec3 bent;    // the axis turned by 180 - angle
    float dist;
};
PlacementFrame placementFrame(Vec3 x1, Vec3 x2, Vec3 x3, float angle, float dist);
Vec3 place(const PlacementFrame& frame, float torsion);
// Torsion angle p1-p2-p3-p4 in degrees.
float torsionAngle(Vec3 p1, Vec3 p2, Vec3 p3, Vec3 p4, Warnings& warnings);

// Donor-acceptor distance as every part of the analysis computes it.
inline float atomDistance(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return sqrtOrZero(dx * dx + dy * dy + dz * dz);
}

// Hydrogen-acceptor distance and donor-hydrogen-acceptor angle of a hydrogen
// placed at bond length `bond` from `donor`.
struct HBondMeasure {
    float dist;
    float angle;
};
HBondMeasure measure(Vec3 donor, Vec3 hydrogen, Vec3 acceptor, float bond, Warnings& warnings);

}  // namespace varnelix
