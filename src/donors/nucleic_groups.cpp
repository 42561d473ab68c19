/*
 * Finds the hydrogens of a nucleic-acid donor, either by scanning them against one protein atom or
 * by setting them at default places. A donor's key picks a constant row of geometry, and that row
 * then goes to a modelling or a placing call. Both routes set up a scan from the donor's reference
 * atoms and drop the hydrogens it does not carry. Modelling appends to the lists in DonorModelling
 * and overwrites its one-entry partner and work buffers on each call, while placing fills the
 * caller's array.
 */
#include "donors/nucleic_groups.hpp"

#include <iterator>

namespace varnelix {

namespace {

// In the order of the base keys of DonorGroup. The amino hydrogen cis to N1
// is H61 of adenine and H21 of guanine, as the PDB names them; the one cis
// to N3 is cytosine's H41. Pseudouridine's N1 is scanned like uracil's N3.
constexpr NucleicGroup kNucleicGroups[] = {
    {"N2 ", {"C2 ", "N3 ", 1.0f, 121.5f, 31}, 2, {{" H22", -30.0f, 0.0f, " H21"}, {" H21", 150.0f, 180.0f, " H22"}}},
    {"N1 ", {"C2 ", "N3 ", 1.01f, 117.0f, 31}, 1, {{" H1 ", 150.0f, 180.0f}}},
    {"N3 ", {"C2 ", "N1 ", 1.01f, 115.4f, 31}, 1, {{" H3 ", 150.0f, 180.0f}}},
    {"N4 ", {"C4 ", "N3 ", 1.0f, 121.5f, 31}, 2, {{" H41", -30.0f, 0.0f}, {" H42", 150.0f, 180.0f}}},
    {"N6 ", {"C6 ", "C5 ", 1.0f, 121.5f, 31}, 2, {{" H62", -30.0f, 0.0f, " H61"}, {" H61", 150.0f, 180.0f, " H62"}}},
    {"N1 ", {"C2 ", "N3 ", 1.01f, 115.4f, 31}, 1, {{" H1 ", 150.0f, 180.0f}}},
};
// A key's distance from kGuanineAmino is its row number, so a key added between the two needs its
// row at the same position. The assertion compares the counts, not the order.
static_assert(std::size(kNucleicGroups) ==
              static_cast<std::size_t>(DonorGroup::kPseudouridineImino) - static_cast<std::size_t>(DonorGroup::kGuanineAmino) + 1);

// In the order of the hydroxyl keys of DonorGroup.
constexpr NucleicHydroxyl kHydroxyls[] = {
    {"O2'", {"C2'", "C1'", 0.96f, 106.0f, 181}, EsterPhosphate::kNone, {"HO2'", 0.0f, 0.0f}},
    {"O5'", {"C5'", "C4'", 0.96f, 106.0f, 181}, EsterPhosphate::kOwnResidue, {"HO5'", 0.0f, 0.0f}},
    {"O3'", {"C3'", "C4'", 0.96f, 106.0f, 181}, EsterPhosphate::kNextResidue, {"HO3'", 0.0f, 0.0f}},
};

// A P atom of the residue `offset` from atom j's (0 or 1) in j's chain and
// model, within the window.
bool hasPhosphorus(const AtomTable& n, int j, int offset) {
    // Both ends are inclusive and clamped to the table: with 120 atoms, j = 10 searches 0 to 40
    // and j = 100 searches 70 to 119.
    const int from = j - kNucleicWindow < 0 ? 0 : j - kNucleicWindow;
    const int to = j + kNucleicWindow >= n.count ? n.count - 1 : j + kNucleicWindow;
    for (int k = from; k <= to; ++k) {
        // Residue numbers can recur in another chain or model, and the window may reach into one.
        if (n.atom[k] == Name3("P  ") && residueAt(n, k, j, offset) && n.chainIndex[k] == n.chainIndex[j] &&
            n.model[k] == n.model[j]) {
            return true;
        }
    }
    return false;
}

// The scan of nucleic-acid donor j set up from its reference atoms, and the
// hydrogens it carries (bits of `h`); 0 for none to place.
unsigned setUpNucleicScan(DonorModelling& m, int j, const GroupGeometry& g, bool planar, const HydrogenRow* h,
                          int hydrogenCount, ScanSpec& scan) {
    const AtomTable& n = m.structure.nucleic;
    if (!setUpScan(n, m.at.nucleic, j, kNucleicWindow, m.rules.refAtomsOfOwnChainAndLocation, g, planar, nullptr, nullptr, scan))
        return 0;
    // The count is passed twice because each hydrogen here has its own row, unlike a protein
    // amine, which carries three and models one. Without the rule all bits are set, so no row is
    // dropped.
    return m.rules.modifiedKeepChemistry
               ? hydrogensCarried(n, m.at.nucleic, j, kNucleicWindow, scan, h, hydrogenCount, hydrogenCount, 0.0f)
               : ~0u;
}

// Scans the hydrogens of nucleic-acid donor j against protein atom i, its
// only candidate.
void scanAgainstProteinAtom(DonorModelling& m, int j, int i, float d, const GroupGeometry& g, bool planar,
                            const HydrogenRow* h, int hydrogenCount, ResultList* planarList, ResultList& bestList) {
    ScanSpec scan;
    const AtomTable& n = m.structure.nucleic;
    bool lined = false;
    if (!setUpScan(n, m.at.nucleic, j, kNucleicWindow, m.rules.refAtomsOfOwnChainAndLocation, g, planar, nullptr, nullptr, scan,
                   m.rules.referencesOnOneLinePlaceNothing ? &lined : nullptr)) {
        // Only reference atoms on one line, and only under that rule, keep the donor as unplaced;
        // any other failed set-up leaves no trace.
        if (lined) keepUnplaced(m, Table::kNucleic, j);
        return;
    }
    const unsigned carried = m.rules.modifiedKeepChemistry
                                 ? hydrogensCarried(n, m.at.nucleic, j, kNucleicWindow, scan, h, hydrogenCount, hydrogenCount, 0.0f)
                                 : ~0u;
    if (carried == 0) return;

    // Entry 0 of the candidates and entry 0 of the work must describe the same atom, as the
    // records pair them by index.
    Candidates& partner = m.partner;
    partner.count = 1;
    partner.distance[0] = d;
    partner.atom[0] = i;
    partner.table[0] = Table::kProtein;
    ScanWork& w = m.nucleicWork;
    w.count = 1;
    w.acceptor[0] = m.at.protein[i];
    for (int k = 0; k < hydrogenCount; ++k) {
        // Bit k stands for row k: carried = 2 skips the first hydrogen and scans the second.
        if (!(carried >> k & 1u)) continue;
        // Only the start differs between hydrogens of a group: an amino's 31 positions run from
        // -30 to 30, then from 150 to 210.
        scan.start = h[k].start;
        scanHydrogen(scan, w, m.warnings);
        const Name4 name = h[k].nameFor(m.rules);
        appendScanRecords(w, partner, m.cutoffs, name, j, h[k].planar, planarList, bestList);
        if (m.rules.hydrogenNetwork) {
            // The same donor comes back for each protein partner, but its hydrogen may enter the
            // network once. Each atom has two slots, negative until filled, then holding the index
            // into m.scanned: j = 5, k = 1 uses slot 11.
            int& at = m.nucleicScanned[static_cast<std::size_t>(j) * 2 + static_cast<std::size_t>(k)];
            if (at < 0) {
                at = static_cast<int>(m.scanned.size());
                m.scanned.push_back({scan, Table::kNucleic, j, name});
            }
        }
    }
}

}  // namespace

const NucleicGroup* nucleicGroup(DonorGroup g) {
    if (!isBaseGroup(g)) return nullptr;
    // kGuanineAmino gives row 0 and kPseudouridineImino row 5.
    return &kNucleicGroups[static_cast<int>(g) - static_cast<int>(DonorGroup::kGuanineAmino)];
}

const NucleicHydroxyl* nucleicHydroxyl(DonorGroup g) {
    if (!isHydroxylGroup(g)) return nullptr;
    // kHydroxyl2 gives row 0, so the rows must keep the order of the keys.
    return &kHydroxyls[static_cast<int>(g) - static_cast<int>(DonorGroup::kHydroxyl2)];
}

void modelNucleicDonor(DonorModelling& m, const NucleicGroup& g, int j, int i, float d) {
    scanAgainstProteinAtom(m, j, i, d, g.geometry, true, g.h, g.hydrogenCount, &m.lists.planarNucleic,
                           m.lists.nonplanarNucleic);
}

const NucleicHydroxyl* nucleicHydroxylOf(const AtomTable& n, int j, DonorGroup key) {
    const NucleicHydroxyl* g = nucleicHydroxyl(key);
    if (!g) return nullptr;
    // For an O3' of residue 12 the P of residue 13 is sought; at a chain end none is found and the
    // oxygen stays a hydroxyl.
    switch (g->ester) {
        case EsterPhosphate::kNone: return g;
        case EsterPhosphate::kOwnResidue: return hasPhosphorus(n, j, 0) ? nullptr : g;
        case EsterPhosphate::kNextResidue: return hasPhosphorus(n, j, 1) ? nullptr : g;
    }
    return nullptr;
}

void modelNucleicHydroxyl(DonorModelling& m, const NucleicHydroxyl& g, int j, int i, float d) {
    // A freely turning hydrogen has no planar position, hence the null planar list; its single row
    // is passed as an array of one.
    scanAgainstProteinAtom(m, j, i, d, g.geometry, false, &g.h, 1, nullptr, m.lists.rotatableNucleic);
}

int placeNucleicHydrogens(DonorModelling& m, const NucleicGroup& g, int j, GroupHydrogen* out) {
    ScanSpec scan;
    // The planar flag here and the rotatable flag given to placeGroupHydrogens are opposites and
    // must be changed together.
    const unsigned carried = setUpNucleicScan(m, j, g.geometry, true, g.h, g.hydrogenCount, scan);
    return carried ? placeGroupHydrogens(scan, g.h, g.hydrogenCount, carried, false, 0.0f, m.rules, out)
                   : 0;
}

int placeNucleicHydroxyl(DonorModelling& m, const NucleicHydroxyl& g, int j, GroupHydrogen* out) {
    ScanSpec scan;
    const unsigned carried = setUpNucleicScan(m, j, g.geometry, false, &g.h, 1, scan);
    return carried ? placeGroupHydrogens(scan, &g.h, 1, carried, true, 0.0f, m.rules, out) : 0;
}

}  // namespace varnelix
