#pragma once
// The strength of a hydrogen bond: the hydrogen-bond term of the DREIDING
// force field (Mayo, Olafson & Goddard, J. Phys. Chem. 94, 8897, 1990),
//   E = D [5 (R0/R)^12 - 6 (R0/R)^10] cos^4(theta),
// R the donor-acceptor distance, theta the donor-hydrogen-acceptor angle,
// D = 9.5 kcal/mol and R0 = 2.75 A. A bond whose hydrogen points away from
// the acceptor (theta at or under 90 degrees) has no strength.
#include <cmath>

namespace varnelix {

inline constexpr float kHbondWellDepth = 9.5f;    // kcal/mol
inline constexpr float kHbondWellDistance = 2.75f;  // A

// In kcal/mol, negative for a bond; `angleDegrees` as the records hold it.
inline float hbondEnergy(float distance, float angleDegrees) {
    if (!(angleDegrees > 90.0f) || !(distance > 0.0f)) return 0.0f;
    const float ratio = kHbondWellDistance / distance;
    const float r2 = ratio * ratio;
    const float r10 = r2 * r2 * r2 * r2 * r2;
    const float r12 = r10 * r2;
    const float c = std::cos(angleDegrees * (3.14159265358979f / 180.0f));
    const float c2 = c * c;
    return kHbondWellDepth * (5.0f * r12 - 6.0f * r10) * (c2 * c2);
}

}  // namespace varnelix
