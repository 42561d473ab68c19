/*
 * Works out hydrogen-bond partners around one protein atom at a time. Analysis::prepare indexes
 * the atom tables first, and distcal then queries those indexes for each protein atom. A nearby
 * nucleic-acid donor is scanned at once and its accepted bonds go to the result lists, while the
 * other atoms found are gathered in a.candidates. Each call overwrites the candidates, the partner
 * and the nucleic work area, so the candidates have to be used before the next call. setUpScan and
 * appendScanRecords stand on either side of a scan: one fixes the geometry, the other turns its
 * results into records.
 */
#include "nucleic/distcal.hpp"

#include <array>

namespace varnelix {

namespace {

// A nucleic-acid donor group: hydrogens on `donor` of one of `residues`,
// every reference atom in the donor's residue.
struct NucleicGroup {
    Name3 donor;
    // Only the first residueCount names are compared; a spare slot stays at its default.
    std::array<Name3, 3> residues;
    int residueCount;
    GroupGeometry geometry;
    int hydrogenCount;
    HydrogenRow h[2];
};

// Table positions searched on each side of the donor; a reference atom farther off counts as
// missing and the donor gets no hydrogen.
constexpr int kNucleicWindow = 30;

// The planar torsion is the middle of each scan: 31 steps of 2 degrees span 60, so a start of 150
// has its 16th step at 150 + 15 * 2 = 180.
constexpr NucleicGroup kNucleicGroups[] = {
    {"N2 ", {"DG ", " G "}, 2, {"C2 ", "N3 ", 1.0f, 121.5f, 31}, 2, {{" H21", -30.0f, 0.0f}, {" H22", 150.0f, 180.0f}}},
    {"N1 ", {"DG ", " G "}, 2, {"C2 ", "N3 ", 1.01f, 117.0f, 31}, 1, {{" H1 ", 150.0f, 180.0f}}},
    {"N3 ", {"DT ", " T ", " U "}, 3, {"C2 ", "N1 ", 1.01f, 115.4f, 31}, 1, {{" H3 ", 150.0f, 180.0f}}},
    {"N4 ", {"DC ", " C "}, 2, {"C4 ", "N3 ", 1.0f, 121.5f, 31}, 2, {{" H41", -30.0f, 0.0f}, {" H42", 150.0f, 180.0f}}},
    {"N6 ", {"DA ", " A "}, 2, {"C6 ", "C5 ", 1.0f, 121.5f, 31}, 2, {{" H61", -30.0f, 0.0f}, {" H62", 150.0f, 180.0f}}},
};

// Null sends the atom down the acceptor path in distcal, so a donor needs both its atom and its
// residue name in the table.
const NucleicGroup* nucleicGroupOf(Name3 atom, Name3 residue) {
    for (const NucleicGroup& g : kNucleicGroups) {
        if (!(g.donor == atom)) continue;
        for (int r = 0; r < g.residueCount; ++r)
            if (g.residues[r] == residue) return &g;
    }
    return nullptr;
}

// Atoms that can stand as acceptors (or nucleic-acid donors) at all.
bool nucleicEligible(Name3 atom) {
    return atom.c[0] != 'C' && atom.c[0] != 'H' && !(atom == Name3("P  "));
}

// NE2 needs the residue name because glutamine has an NE2 too, an amide nitrogen that donates
// instead of accepting.
bool proteinAcceptor(Name3 atom, Name3 residue) {
    return atom.c[0] == 'O' || atom.c[0] == 'S' || atom == Name3("ND1") ||
           (atom == Name3("NE2") && residue == Name3("HIS"));
}

// Hydrogens of nucleic-acid donor j bonded to protein atom i as acceptor.
void modelNucleicDonor(Analysis& a, const NucleicGroup& g, int j, int i, float d) {
    ScanSpec scan;
    if (!setUpScan(a.structure.nucleic, j, kNucleicWindow, g.geometry, true, nullptr, nullptr, scan)) return;

    Candidates& partner = a.partner;
    // Entry k of the partner list and of the work area must be the same acceptor, since
    // appendScanRecords reads both by one index; here that is the single entry 0.
    partner.count = 1;
    partner.dadist[0] = d;
    partner.iacc[0] = i;
    partner.table[0] = Table::kProtein;
    ScanWork& w = a.nucleicWork;
    w.count = 1;
    w.acceptor[0] = a.structure.protein.pos[i];
    for (int h = 0; h < g.hydrogenCount; ++h) {
        // Only the starting torsion differs between the hydrogens of a group. Records are taken
        // inside the loop because the next hydrogen is scanned into the same work area.
        scan.start = g.h[h].start;
        scanHydrogen(scan, w, a.warnings);
        appendScanRecords(w, partner, a.cutoffs(), g.h[h].name, j, g.h[h].planar,
                          &a.lists.planarNucleic, a.lists.nonplanarNucleic);
    }
}

// The reference atoms of atom i among its neighbours in the table; the
// last match wins.
bool findRefs(const AtomTable& t, int i, int window, const RefAtom* refs, int n, int* found) {
    for (int r = 0; r < n; ++r) found[r] = -1;
    // The window is clipped to the table: with i = 5, a window of 30 and 100 atoms, positions 0 to
    // 35 are searched.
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

void Candidates::add(float dist, int atom, Table t) {
    int slot = count;
    if (count == kMaxCandidates) {
        // Drop the farthest; of equally far ones the latest.
        int far = 0;
        for (int k = 1; k < count; ++k)
            if (dadist[k] >= dadist[far]) far = k;
        if (!(dist < dadist[far])) return;
        // Closing the gap keeps the entries in order of arrival, which is what lets the >= above
        // pick the latest of equals. If slot 4 of ten is dropped, 5-9 move to 4-8 and the new atom
        // takes slot 9.
        for (int k = far; k + 1 < count; ++k) {
            dadist[k] = dadist[k + 1];
            iacc[k] = iacc[k + 1];
            table[k] = table[k + 1];
        }
        slot = count - 1;
    } else {
        ++count;
    }
    dadist[slot] = dist;
    iacc[slot] = atom;
    table[slot] = t;
}

// Every new minimum is exchanged with the front during one pass: 3.2, 3.0, 2.8 becomes 3.0, 3.2,
// 2.8 and then 2.8, 3.2, 3.0. The three arrays move together, and an empty list is left alone.
void Candidates::nearestToFront() {
    for (int k = 1; k < count; ++k) {
        if (dadist[k] < dadist[0]) {
            std::swap(dadist[0], dadist[k]);
            std::swap(iacc[0], iacc[k]);
            std::swap(table[0], table[k]);
        }
    }
}

void Analysis::prepare(SearchMode mode) {
    const AtomTable& n = structure.nucleic;
    const AtomTable& p = structure.protein;
    nucleicSearch.build(n, settings.nhcut, mode, [&](int j) { return nucleicEligible(n.atom[j]); });
    // distcal queries this index under the same condition, so the settings and chain count behind
    // it must not change after this call.
    if (proteinPass()) {
        proteinSearch.build(p, settings.nhcut, mode,
                            [&](int k) { return proteinAcceptor(p.atom[k], p.resName[k]); });
    }
}

int distcal(Analysis& a, int i) {
    const AtomTable& n = a.structure.nucleic;
    const AtomTable& p = a.structure.protein;
    const Vec3 at = p.pos[i];
    Candidates& c = a.candidates;
    c.count = 0;

    const NeighbourSearch::Hits near = a.nucleicSearch.within(at);
    for (int h = 0; h < near.count; ++h) {
        const int j = near.hit[h].atom;
        const float d = near.hit[h].dist;
        // A donor never becomes a candidate, even when its scan cannot be set up.
        if (const NucleicGroup* g = nucleicGroupOf(n.atom[j], n.resName[j])) {
            modelNucleicDonor(a, *g, j, i, d);
        } else {
            c.add(d, j, Table::kNucleic);
        }
    }
    if (a.proteinPass()) {
        const NeighbourSearch::Hits other = a.proteinSearch.within(at);
        for (int h = 0; h < other.count; ++h) {
            const int k = other.hit[h].atom;
            // Leaving out the atom's own chain also keeps atom i from being found as its own
            // partner.
            if (p.chain[k] != p.chain[i]) c.add(other.hit[h].dist, k, Table::kProtein);
        }
    }
    c.nearestToFront();
    return c.count;
}

// The caller still has to set scan.start. On false the scan may be partly filled and *extraAt is
// untouched.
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
    // For 31 steps this is 16; 0 stands for no planar position.
    scan.planarStep = planar ? (g.steps + 1) / 2 : 0;  // the middle step
    return true;
}

// Expects w to come from a scan over the same candidates in the same order. The two tests are
// independent, so one pair can give a record in both lists, and a null `planar` skips the first.
void appendScanRecords(const ScanWork& w, const Candidates& c, Cutoffs cut, Name4 name, int donor,
                       float planarTorsion, ResultList* planar, ResultList& best) {
    if (planar) {
        for (int k = 0; k < c.count; ++k) {
            if (!planarAccepted(w, k, cut)) continue;
            planar->append({c.dadist[k], w.planarDist[k], w.planarAngle[k], planarTorsion, {}, name,
                            donor, c.iacc[k], c.table[k]});
        }
    }
    for (int k = 0; k < c.count; ++k) {
        if (!bestAccepted(w, k, cut)) continue;
        best.append({c.dadist[k], w.bestdst[k], w.bestang[k], w.besttng[k], w.best[k], name, donor,
                     c.iacc[k], c.table[k]});
    }
}

}  // namespace varnelix
