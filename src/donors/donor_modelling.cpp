#include "donors/donor_modelling.hpp"

#include <utility>

namespace varnelix {

namespace {

// The reference atoms of atom i among its neighbours in the table; the
// last match wins.
bool findRefs(const AtomTable& t, int i, int window, const RefAtom* refs, int n, int* found) {
    for (int r = 0; r < n; ++r) found[r] = -1;
    const int from = i - window < 0 ? 0 : i - window;
    const int to = i + window >= t.count ? t.count - 1 : i + window;
    const int res = t.res[i];
    for (int k = from; k <= to; ++k)
        for (int r = 0; r < n; ++r)
            if (t.atom[k] == refs[r].name && t.res[k] == res + refs[r].resOffset) found[r] = k;
    for (int r = 0; r < n; ++r)
        if (found[r] < 0) return false;
    return true;
}

}  // namespace

void Candidates::add(float dist, int acceptor, Table t) {
    int slot = count;
    if (count == kMaxCandidates) {
        // Drop the farthest; of equally far ones the latest.
        int far = 0;
        for (int k = 1; k < count; ++k)
            if (distance[k] >= distance[far]) far = k;
        if (!(dist < distance[far])) return;
        for (int k = far; k + 1 < count; ++k) {
            distance[k] = distance[k + 1];
            atom[k] = atom[k + 1];
            table[k] = table[k + 1];
        }
        slot = count - 1;
    } else {
        ++count;
    }
    distance[slot] = dist;
    atom[slot] = acceptor;
    table[slot] = t;
}

void Candidates::nearestToFront() {
    for (int k = 1; k < count; ++k) {
        if (distance[k] < distance[0]) {
            std::swap(distance[0], distance[k]);
            std::swap(atom[0], atom[k]);
            std::swap(table[0], table[k]);
        }
    }
}

bool setUpScan(const AtomTable& t, int i, int window, const GroupGeometry& g, bool planar,
               const RefAtom* extra, int* extraAt, ScanSpec& scan) {
    const RefAtom refs[3] = {{g.bonded, 0}, {g.third, 0}, extra ? *extra : RefAtom{}};
    int found[3];
    if (!findRefs(t, i, window, refs, extra ? 3 : 2, found)) return false;
    scan.bonded = t.pos[found[0]];
    scan.third = t.pos[found[1]];
    scan.donor = t.pos[i];
    if (scan.bonded == scan.donor) return false;  // no bond to turn about
    if (extra) *extraAt = found[2];
    scan.angle = g.angle;
    scan.bond = g.bond;
    scan.steps = g.steps;
    scan.planarStep = planar ? (g.steps + 1) / 2 : 0;  // the middle step
    return true;
}

void appendScanRecords(const ScanWork& w, const Candidates& c, Cutoffs cut, Name4 name, int donor,
                       float planarTorsion, ResultList* planar, ResultList& best) {
    if (planar) {
        for (int k = 0; k < c.count; ++k) {
            if (!planarAccepted(w, k, cut)) continue;
            planar->append({c.distance[k], w.planarDist[k], w.planarAngle[k], planarTorsion, {}, name,
                            donor, c.atom[k], c.table[k]});
        }
    }
    for (int k = 0; k < c.count; ++k) {
        if (!bestAccepted(w, k, cut)) continue;
        best.append({c.distance[k], w.bestDist[k], w.bestAngle[k], w.bestTorsion[k], w.best[k], name, donor,
                     c.atom[k], c.table[k]});
    }
}

}  // namespace varnelix
