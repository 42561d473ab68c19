#pragma once
// The torsion scan of one modelled hydrogen: it is placed at every scanned
// torsion about the bond to its donor, measured against each candidate
// acceptor, and every acceptor keeps the position of its widest angle.
// Every donor group of the program, protein or nucleic acid, runs this one
// routine; the groups differ only in the numbers of their ScanSpec.
#include "geometry/hbond_energy.hpp"
#include "geometry/kernel.hpp"

namespace varnelix {

inline constexpr int kMaxCandidates = 10;
inline constexpr float kMinHDist = 1.6f;  // closer than this a position never counts
inline constexpr float kTorsionStep = 2.0f;

struct ScanSpec {
    Vec3 third, bonded, donor;  // torsion third-bonded-donor-H
    float angle = 0.0f;         // bonded-donor-H
    float bond = 0.0f;          // donor-H, also the length used for the angle
    float start = 0.0f;
    int steps = 0;
    int planarStep = 0;         // 1-based step of the planar position, 0 for none
};

// Per-acceptor working arrays of a scan.
struct ScanWork {
    int count = 0;
    Vec3 acceptor[kMaxCandidates];
    float dist[kMaxCandidates];        // at the current position
    float angle[kMaxCandidates];
    float planarDist[kMaxCandidates];   // at the planar position
    float planarAngle[kMaxCandidates];
    float bestAngle[kMaxCandidates];   // 0 until a position qualified
    float bestDist[kMaxCandidates];
    float bestTorsion[kMaxCandidates];
    Vec3 best[kMaxCandidates];
};

// Distance and angle of the hydrogen at one position to every candidate.
void measureCandidates(const ScanSpec& scan, Vec3 hydrogen, ScanWork& work, Warnings& warnings);
// Each candidate keeps the position of its widest angle so far.
void keepWidestAngles(ScanWork& work, Vec3 hydrogen, float torsion);
void scanHydrogen(const ScanSpec& scan, ScanWork& work, Warnings& warnings);

// Acceptance of a measured pair as a hydrogen bond.
struct Cutoffs {
    float maxHydrogenAcceptor;  // hydrogen-acceptor, upper
    float minAngle;  // angle, strictly above
};
inline bool accepted(float dist, float angle, Cutoffs c) {
    return dist <= c.maxHydrogenAcceptor && dist >= kMinHDist && angle > c.minAngle;
}
inline bool planarAccepted(const ScanWork& w, int k, Cutoffs c) { return accepted(w.planarDist[k], w.planarAngle[k], c); }
// Closer than this a donor and its acceptor clash (heavy atoms): such a
// pair makes no bond of the hydrogen network, wherever the hydrogen is.
inline constexpr float kClashDonorAcceptor = 2.5f;
// A bond of the hydrogen network: accepted at the hydrogen's one place, and
// no clash.
inline bool networkAccepted(float dist, float angle, float donorAcceptor, Cutoffs c) {
    return accepted(dist, angle, c) && !(donorAcceptor < kClashDonorAcceptor);
}
// The strength of an accepted pair: -hbondEnergy, never below none (the
// repulsive end of the term, under 2.51 A, is the clash rule's); none for a
// clash.
inline float bondStrength(float donorAcceptor, float angle) {
    const float energy = donorAcceptor < kClashDonorAcceptor ? 0.0f : hbondEnergy(donorAcceptor, angle);
    return energy < 0.0f ? 0.0f - energy : 0.0f;
}
// An acceptor that no position reached keeps angle 0 and is never accepted,
// whatever the angle cut-off, so no stale position can be reported.
inline bool bestAccepted(const ScanWork& w, int k, Cutoffs c) {
    return w.bestAngle[k] > 0.0f && w.bestDist[k] <= c.maxHydrogenAcceptor && w.bestAngle[k] > c.minAngle;
}

}  // namespace varnelix
