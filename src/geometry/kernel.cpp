/*
 * Builds atom positions from a bond length, angle and torsion, and measures torsions and
 * hydrogen-bond geometry. Placement computes a frame once and then turns its bent direction about
 * the bond axis; both measurements end in the guarded arc-cosine, which adds to the caller's
 * warning count, the only state kept between calls.
 */
#include "geometry/kernel.hpp"

#include <cmath>

namespace varnelix {

float sqrtOrZero(float x) { return x < 0.0f ? 0.0f : std::sqrt(x); }

float guardedAcosDegrees(float c, Warnings& warnings) {
    if (std::fabs(c) < kCosTolerance) {
        if (c > 1.0f) c = 1.0f;
        if (c < -1.0f) c = -1.0f;
        return (std::acos(c) * 180.0f) / kPi;
    }
    ++warnings.cosTheta;  // also for a cosine that is not a number
    // Not-a-number fails this comparison too and so gives 0.
    return c < 0.0f ? 180.0f : 0.0f;
}

static Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

static float length(Vec3 v) { return sqrtOrZero(v.x * v.x + v.y * v.y + v.z * v.z); }

static Vec3 scaled(Vec3 v, float f) { return {v.x * f, v.y * f, v.z * f}; }

Vec3 unitCross(Vec3 a, Vec3 b) {
    Vec3 c = cross(a, b);
    float l = length(c);
    return scaled(c, l > kNormalGuard ? 1.0f / l : 0.0f);
}

Vec3 placementNormal(Vec3 a, Vec3 b) {
    Vec3 c = cross(a, b);
    float l = length(c);
    return scaled(c, l > kNormalGuard ? 1.0f / l : l);
}

// Needs a nonzero vector: a zero one would give 0 times infinity, which is not a number.
Vec3 normalized(Vec3 v) { return scaled(v, 1.0f / length(v)); }

// Right-handed: 90 degrees about z takes x to y. The axis must have unit length, or the matrix is
// no rotation.
Mat3 rotationAbout(Vec3 axis, float angle) {
    const float a1 = axis.x, a2 = axis.y, a3 = axis.z;
    const float s = std::sin(angle * kDegree);
    const float c = std::cos(angle * kDegree);
    const float k = 1.0f - c;
    Mat3 m;
    m.r[0] = a1 * a1 * k + c;       // (1,1)
    m.r[1] = a1 * a2 * k + s * a3;  // (2,1)
    m.r[2] = a1 * a3 * k - s * a2;  // (3,1)
    m.r[3] = a1 * a2 * k - s * a3;  // (1,2)
    m.r[4] = a2 * a2 * k + c;       // (2,2)
    m.r[5] = a2 * a3 * k + s * a1;  // (3,2)
    m.r[6] = a1 * a3 * k + s * a2;  // (1,3)
    m.r[7] = a2 * a3 * k - s * a1;  // (2,3)
    m.r[8] = a3 * a3 * k + c;       // (3,3)
    return m;
}

Vec3 rotate(const Mat3& r, Vec3 v) {
    return {r(0, 0) * v.x + r(0, 1) * v.y + r(0, 2) * v.z,
            r(1, 0) * v.x + r(1, 1) * v.y + r(1, 2) * v.z,
            r(2, 0) * v.x + r(2, 1) * v.y + r(2, 2) * v.z};
}

PlacementFrame placementFrame(Vec3 x1, Vec3 x2, Vec3 x3, float angle, float dist) {
    const Vec3 v1 = x3 - x2;
    const Vec3 v2 = x1 - x2;
    const Vec3 normal = placementNormal(v1, v2);
    const Vec3 axis = normalized(v1);
    // The normal is v1 x v2, so this turns the axis towards x1's side and torsion 0 lies cis to
    // x1. An angle of 120 turns it by 60, leaving 120 between x2 and the new atom.
    const Vec3 v4 = rotate(rotationAbout(normal, 180.0f - angle), axis);
    return {x3, axis, v4, dist};
}

Vec3 place(const PlacementFrame& frame, float torsion) {
    const Vec3 v5 = rotate(rotationAbout(frame.axis, torsion), frame.bent);
    const Vec3 x3 = frame.origin;
    const float dist = frame.dist;
    return {x3.x + dist * v5.x, x3.y + dist * v5.y, x3.z + dist * v5.z};
}

Vec3 placeAtom(Vec3 x1, Vec3 x2, Vec3 x3, float angle, float torsion, float dist) {
    return place(placementFrame(x1, x2, x3, angle, dist), torsion);
}

// The arc-cosine gives only the size; the side of the plane on which p4 lies gives the sign,
// matching the turn in place(). Measuring p4 from p2 is enough, as the part along wy drops out of
// the cross product. Collinear points leave a zero normal and give -90.
float torsionAngle(Vec3 p1, Vec3 p2, Vec3 p3, Vec3 p4, Warnings& warnings) {
    const Vec3 wx = p1 - p2;
    const Vec3 wy = p3 - p2;
    const Vec3 wz = p4 - p2;
    const Vec3 n1 = unitCross(wx, wy);
    const Vec3 n2 = unitCross(wz, wy);
    const float a = guardedAcosDegrees(dot(n1, n2), warnings);
    const Vec3 s = unitCross(n2, n1);
    const float d = dot(wy, s);
    return d < 0.0f ? a : 0.0f - a;
}

HBondMeasure measure(Vec3 donor, Vec3 hydrogen, Vec3 acceptor, float bond, Warnings& warnings) {
    const Vec3 e = donor - hydrogen;
    const Vec3 f = acceptor - hydrogen;
    const float dist = sqrtOrZero(f.x * f.x + f.y * f.y + f.z * f.z);
    // The angle is at the hydrogen, 180 when linear. `bond` must equal the donor-hydrogen
    // distance, since it stands in for the length of e. With dist 0 the quotient is not a number,
    // which is counted and gives angle 0.
    const float c = dot(f, e) / (dist * bond);
    return {dist, guardedAcosDegrees(c, warnings)};
}

}  // namespace varnelix
