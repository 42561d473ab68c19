/*
 * Turns one hydrogen about its donor bond and keeps, for each acceptor, the widest-angle position
 * and the planar one. scanHydrogen builds the placement frame once, then at each step places the
 * hydrogen, measures it into the current arrays of ScanWork and folds those into the best arrays.
 * The count and the acceptors must be filled in beforehand.
 */
#include "geometry/scan.hpp"

namespace varnelix {

void measureCandidates(const ScanSpec& scan, Vec3 hydrogen, ScanWork& work, Warnings& warnings) {
    for (int k = 0; k < work.count; ++k) {
        HBondMeasure m = measure(scan.donor, hydrogen, work.acceptor[k], scan.bond, warnings);
        work.dist[k] = m.dist;
        work.angle[k] = m.angle;
    }
}

void keepWidestAngles(ScanWork& work, Vec3 hydrogen, float torsion) {
    for (int k = 0; k < work.count; ++k) {
        // Strictly wider, so of equal angles the earliest torsion stays; as bestAngle starts at 0,
        // an angle of 0 never qualifies.
        if (work.angle[k] > work.bestAngle[k] && work.dist[k] >= kMinHDist) {
            work.bestAngle[k] = work.angle[k];
            work.bestDist[k] = work.dist[k];
            work.bestTorsion[k] = torsion;
            work.best[k] = hydrogen;
        }
    }
}

void scanHydrogen(const ScanSpec& scan, ScanWork& work, Warnings& warnings) {
    for (int k = 0; k < work.count; ++k) work.bestAngle[k] = 0.0f;
    const PlacementFrame frame = placementFrame(scan.third, scan.bonded, scan.donor, scan.angle, scan.bond);
    float torsion = scan.start;
    for (int step = 1; step <= scan.steps; ++step) {
        const Vec3 h = place(frame, torsion);
        measureCandidates(scan, h, work, warnings);
        keepWidestAngles(work, h, torsion);
        // Copied now because the next step overwrites dist and angle; steps start at 1, so a
        // planarStep of 0 matches none.
        if (step == scan.planarStep) {
            for (int k = 0; k < work.count; ++k) {
                work.planarDist[k] = work.dist[k];
                work.planarAngle[k] = work.angle[k];
            }
        }
        torsion = torsion + kTorsionStep;
    }
}

}  // namespace varnelix
