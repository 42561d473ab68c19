#include "donors/donor_modelling.hpp"

#include <utility>

#include "chemistry/residues.hpp"

namespace varnelix {

bool residueAt(const AtomTable& t, int k, int i, int offset) {
    const int res = t.res[i];
    const char code = t.insertion[i];
    switch (offset) {
        case 0: return t.res[k] == res && t.insertion[k] == code;
        // The residue before one with a code is of its number, with no code
        // or an earlier one; before one without, of the number one less.
        case -1: return code == ' ' ? t.res[k] == res - 1 : t.res[k] == res && t.insertion[k] < code;
        // After: of its number with a later code, or of the number one more.
        case 1: return (t.res[k] == res && t.insertion[k] > code) || t.res[k] == res + 1;
        default: return t.res[k] == res + offset;
    }
}

namespace {

// The reference atoms of atom i among its neighbours in the table, of its
// own model (and, with `ownChainAndLocation`, of its chain and of its
// alternate location or none); the last match wins.
bool findRefs(const AtomTable& t, int i, int window, bool ownChainAndLocation, const RefAtom* refs, int n, int* found) {
    for (int r = 0; r < n; ++r) found[r] = -1;
    const int from = i - window < 0 ? 0 : i - window;
    const int to = i + window >= t.count ? t.count - 1 : i + window;
    const int model = t.model[i];
    const char location = t.altLoc[i];
    const int chain = t.chainIndex[i];
    for (int k = from; k <= to; ++k) {
        if (t.model[k] != model) continue;
        if (ownChainAndLocation &&
            (t.chainIndex[k] != chain || (location != ' ' && t.altLoc[k] != ' ' && t.altLoc[k] != location)))
            continue;
        for (int r = 0; r < n; ++r)
            if (t.atom[k] == refs[r].name && residueAt(t, k, i, refs[r].resOffset)) found[r] = k;
    }
    for (int r = 0; r < n; ++r)
        if (found[r] < 0) return false;
    return true;
}

}  // namespace

int findRefAtom(const AtomTable& t, int i, int window, RefAtom ref, bool ownChainAndLocation) {
    int found = -1;
    return findRefs(t, i, window, ownChainAndLocation, &ref, 1, &found) ? found : -1;
}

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

bool onOneLine(Vec3 a, Vec3 b, Vec3 c) {
    constexpr float kSine = 0.017452406f;  // of kOnOneLineDegrees
    const Vec3 u = a - b;
    const Vec3 v = c - b;
    const Vec3 n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    // |u x v| = |u| |v| sin(a-b-c), compared squared.
    return dot(n, n) <= kSine * kSine * dot(u, u) * dot(v, v);
}

bool setUpScan(const AtomTable& t, const Vec3* pos, int i, int window, bool ownChainAndLocation, const GroupGeometry& g, bool planar,
               const RefAtom* extra, int* extraAt, ScanSpec& scan, bool* lined) {
    const RefAtom refs[3] = {{g.bonded, 0}, {g.third, 0}, extra ? *extra : RefAtom{}};
    int found[3];
    if (!findRefs(t, i, window, ownChainAndLocation, refs, extra ? 3 : 2, found)) return false;
    scan.bonded = pos[found[0]];
    scan.third = pos[found[1]];
    scan.donor = pos[i];
    if (scan.bonded == scan.donor) return false;  // no bond to turn about
    if (lined && onOneLine(scan.third, scan.bonded, scan.donor)) {  // no plane to count the torsion from
        *lined = true;
        return false;
    }
    if (extra) *extraAt = found[2];
    scan.angle = g.angle;
    scan.bond = g.bond;
    scan.steps = g.steps;
    scan.planarStep = planar ? (g.steps + 1) / 2 : 0;  // the middle step
    return true;
}

int substituentsOf(const AtomTable& t, const Vec3* pos, int i, int window, Vec3 (&substituent)[kMaxSubstituents]) {
    if (t.modified[i] == 0) return 0;
    // Bonded to the donor: within this distance (C-N 1.47, P-O 1.61 A).
    constexpr float kBonded = 1.75f;
    int found = 0;
    const int from = i - window < 0 ? 0 : i - window;
    const int to = i + window >= t.count ? t.count - 1 : i + window;
    for (int k = from; k <= to && found < kMaxSubstituents; ++k) {
        if (k == i || t.model[k] != t.model[i] || t.chainIndex[k] != t.chainIndex[i] || !residueAt(t, k, i, 0)) continue;
        if (isStandardAtom(t.resName[k], t.atom[k])) continue;
        if (atomDistance(pos[k], pos[i]) <= kBonded) substituent[found++] = pos[k];
    }
    return found;
}

unsigned hydrogensCarried(const AtomTable& t, const Vec3* pos, int i, int window, const ScanSpec& scan, const HydrogenRow* h,
                          int modelled, int carried, float planarBase) {
    const unsigned all = (1u << modelled) - 1u;
    Vec3 substituent[kMaxSubstituents];
    const int found = substituentsOf(t, pos, i, window, substituent);
    if (found == 0) return all;
    const int left = carried - found;
    if (left <= 0) return 0;
    if (modelled <= left) return all;
    // One hydrogen of two: the one farther from the nearest substituent.
    int keep = 0;
    float farthest = -1.0f;
    for (int k = 0; k < modelled; ++k) {
        const Vec3 at = placeAtom(scan.third, scan.bonded, scan.donor, scan.angle, planarBase + h[k].planar, scan.bond);
        float nearest = atomDistance(at, substituent[0]);
        for (int s = 1; s < found; ++s) {
            const float d = atomDistance(at, substituent[s]);
            if (d < nearest) nearest = d;
        }
        if (nearest > farthest) {
            farthest = nearest;
            keep = k;
        }
    }
    return 1u << keep;
}

void keepUnplaced(DonorModelling& m, Table t, int i) {
    const AtomTable& a = m.structure.table(t);
    const UnplacedDonor d{a.model[i], t, a.chainIndex[i], a.res[i], a.insertion[i], a.altLoc[i], a.resName[i], a.atom[i]};
    std::vector<UnplacedDonor>& kept = m.lists.unplaced;
    // A nucleic-acid donor is visited by every protein atom near it, one
    // after another: kept once here, and once in the note.
    if (kept.empty() || kept.back().key() != d.key()) kept.push_back(d);
}

int placeGroupHydrogens(const ScanSpec& scan, const HydrogenRow* h, int rows, unsigned kept, bool rotatable, float base,
                        const Rules& rules, GroupHydrogen* out) {
    constexpr float kStaggered = 180.0f;
    const PlacementFrame frame = placementFrame(scan.third, scan.bonded, scan.donor, scan.angle, scan.bond);
    int n = 0;
    for (int k = 0; k < rows && n < kMaxGroupHydrogens; ++k) {
        if (!(kept >> k & 1u)) continue;
        const float torsion = rotatable ? kStaggered + h[k].start : base + h[k].planar;
        out[n++] = {h[k].nameFor(rules), place(frame, torsion), torsion};
    }
    return n;
}

void appendScanRecords(const ScanWork& w, const Candidates& c, Cutoffs cut, Name4 name, int donor,
                       float planarTorsion, ResultList* planar, ResultList& best, const TurnedTogether* together) {
    if (planar) {
        for (int k = 0; k < c.count; ++k) {
            if (!planarAccepted(w, k, cut)) continue;
            planar->append({c.distance[k], w.planarDist[k], w.planarAngle[k], planarTorsion, {}, name,
                            donor, c.atom[k], c.table[k], false, planarTorsion});
        }
    }
    for (int k = 0; k < c.count; ++k) {
        if (!bestAccepted(w, k, cut)) continue;
        const Name4 at = together ? together->name[together->at(w.bestTorsion[k])] : name;
        best.append({c.distance[k], w.bestDist[k], w.bestAngle[k], w.bestTorsion[k], w.best[k], at, donor,
                     c.atom[k], c.table[k], false, planarTorsion});
    }
}

}  // namespace varnelix
