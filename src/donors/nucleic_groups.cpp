#include "donors/nucleic_groups.hpp"

namespace varnelix {

namespace {

// Reference atoms are looked for this many table positions either side.
constexpr int kNucleicWindow = 30;

constexpr NucleicGroup kNucleicGroups[] = {
    {"N2 ", {"DG ", " G "}, 2, {"C2 ", "N3 ", 1.0f, 121.5f, 31}, 2, {{" H21", -30.0f, 0.0f}, {" H22", 150.0f, 180.0f}}},
    {"N1 ", {"DG ", " G "}, 2, {"C2 ", "N3 ", 1.01f, 117.0f, 31}, 1, {{" H1 ", 150.0f, 180.0f}}},
    {"N3 ", {"DT ", " T ", " U "}, 3, {"C2 ", "N1 ", 1.01f, 115.4f, 31}, 1, {{" H3 ", 150.0f, 180.0f}}},
    {"N4 ", {"DC ", " C "}, 2, {"C4 ", "N3 ", 1.0f, 121.5f, 31}, 2, {{" H41", -30.0f, 0.0f}, {" H42", 150.0f, 180.0f}}},
    {"N6 ", {"DA ", " A "}, 2, {"C6 ", "C5 ", 1.0f, 121.5f, 31}, 2, {{" H61", -30.0f, 0.0f}, {" H62", 150.0f, 180.0f}}},
};

constexpr NucleicHydroxyl kHydroxyls[] = {
    {"O2'", {"C2'", "C1'", 0.96f, 106.0f, 181}, EsterPhosphate::kNone, {"HO2'", 0.0f, 0.0f}},
    {"O5'", {"C5'", "C4'", 0.96f, 106.0f, 181}, EsterPhosphate::kOwnResidue, {"HO5'", 0.0f, 0.0f}},
    {"O3'", {"C3'", "C4'", 0.96f, 106.0f, 181}, EsterPhosphate::kNextResidue, {"HO3'", 0.0f, 0.0f}},
};

// A P atom of residue `res` in atom j's chain and model, within the window.
bool hasPhosphorus(const AtomTable& n, int j, int res) {
    const int from = j - kNucleicWindow < 0 ? 0 : j - kNucleicWindow;
    const int to = j + kNucleicWindow >= n.count ? n.count - 1 : j + kNucleicWindow;
    for (int k = from; k <= to; ++k) {
        if (n.atom[k] == Name3("P  ") && n.res[k] == res && n.chainIndex[k] == n.chainIndex[j] &&
            n.model[k] == n.model[j]) {
            return true;
        }
    }
    return false;
}

// Scans the hydrogens of nucleic-acid donor j against protein atom i, its
// only candidate.
void scanAgainstProteinAtom(DonorModelling& m, int j, int i, float d, const GroupGeometry& g, bool planar,
                            const HydrogenRow* h, int hydrogenCount, ResultList* planarList, ResultList& bestList) {
    ScanSpec scan;
    if (!setUpScan(m.structure.nucleic, j, kNucleicWindow, g, planar, nullptr, nullptr, scan)) return;

    Candidates& partner = m.partner;
    partner.count = 1;
    partner.distance[0] = d;
    partner.atom[0] = i;
    partner.table[0] = Table::kProtein;
    ScanWork& w = m.nucleicWork;
    w.count = 1;
    w.acceptor[0] = m.structure.protein.pos[i];
    for (int k = 0; k < hydrogenCount; ++k) {
        scan.start = h[k].start;
        scanHydrogen(scan, w, m.warnings);
        appendScanRecords(w, partner, m.cutoffs, h[k].name, j, h[k].planar, planarList, bestList);
    }
}

}  // namespace

const NucleicGroup* nucleicGroupOf(Name3 atom, Name3 residue) {
    for (const NucleicGroup& g : kNucleicGroups) {
        if (!(g.donor == atom)) continue;
        for (int r = 0; r < g.residueCount; ++r)
            if (g.residues[r] == residue) return &g;
    }
    return nullptr;
}

void modelNucleicDonor(DonorModelling& m, const NucleicGroup& g, int j, int i, float d) {
    scanAgainstProteinAtom(m, j, i, d, g.geometry, true, g.h, g.hydrogenCount, &m.lists.planarNucleic,
                           m.lists.nonplanarNucleic);
}

const NucleicHydroxyl* nucleicHydroxylOf(const AtomTable& n, int j) {
    for (const NucleicHydroxyl& g : kHydroxyls) {
        if (!(g.donor == n.atom[j])) continue;
        switch (g.ester) {
            case EsterPhosphate::kNone: return &g;
            case EsterPhosphate::kOwnResidue: return hasPhosphorus(n, j, n.res[j]) ? nullptr : &g;
            case EsterPhosphate::kNextResidue: return hasPhosphorus(n, j, n.res[j] + 1) ? nullptr : &g;
        }
    }
    return nullptr;
}

void modelNucleicHydroxyl(DonorModelling& m, const NucleicHydroxyl& g, int j, int i, float d) {
    scanAgainstProteinAtom(m, j, i, d, g.geometry, false, &g.h, 1, nullptr, m.lists.rotatableNucleic);
}

}  // namespace varnelix
