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
    ScanSpec scan;
    if (!setUpScan(m.structure.nucleic, j, kNucleicWindow, g.geometry, true, nullptr, nullptr, scan)) return;

    Candidates& partner = m.partner;
    partner.count = 1;
    partner.distance[0] = d;
    partner.atom[0] = i;
    partner.table[0] = Table::kProtein;
    ScanWork& w = m.nucleicWork;
    w.count = 1;
    w.acceptor[0] = m.structure.protein.pos[i];
    for (int h = 0; h < g.hydrogenCount; ++h) {
        scan.start = g.h[h].start;
        scanHydrogen(scan, w, m.warnings);
        appendScanRecords(w, partner, m.cutoffs, g.h[h].name, j, g.h[h].planar, &m.lists.planarNucleic,
                          m.lists.nonplanarNucleic);
    }
}

}  // namespace varnelix
