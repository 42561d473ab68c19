#include "donors/protein_groups.hpp"

#include <iterator>

namespace varnelix {

enum class Planar {
    kFixed,     // planar torsions as written in the row
    kMeasured,  // base torsion = torsion(extra, donor, bonded, third) + 180
    kNone,      // rotatable: best positions only
};

// Hydrogens on `donor`, reference atoms searched `window` table positions
// either side of it. An ammonium (`ammonium`, under the rule that gives it
// three hydrogens) is placed by its own row instead of `geometry` and `h`.
struct ProteinGroup {
    Name3 donor;
    GroupGeometry geometry;
    Planar planar;
    RefAtom extra;  // sets a measured planar torsion
    int window;
    int hydrogenCount;
    HydrogenRow h[2];
    const Ammonium* ammonium = nullptr;
};

namespace {

constexpr int kPyramidal = 31;  // -30 to +30 about the planar position
constexpr int kRing = 11;       // -10 to +10
constexpr int kFullTurn = 181;  // 0 to 360
constexpr RefAtom kNoExtra{};

// Tetrahedral about the nitrogen. The turn of 0 to 358 visits each position
// once: 360 would stand where 0 stands.
constexpr Ammonium kLysineAmmonium{{"CE ", "CD ", 1.0f, 109.5f, 180}, {3, {" HZ1", " HZ2", " HZ3"}}};
constexpr Ammonium kChainStartAmmonium{{"CA ", "C  ", 1.0f, 109.5f, 180}, {3, {" H1 ", " H2 ", " H3 "}}};

// An amide's hydrogen 1 stands cis to its oxygen (HD21 to OD1), trans to the
// CB or CG the torsion is counted from; versions before 1.3 named them the
// other way round.
constexpr HydrogenRow amide(Name4 name, float start, float planar, Name4 earlier) {
    return {name, start, planar, earlier, RenamedBy::kAmideConvention};
}

constexpr ProteinGroup kGroups[] = {
    {"ND2", {"CG ", "CB ", 1.0f, 120.0f, kPyramidal}, Planar::kFixed, kNoExtra, 20, 2, {amide("HD22", -30.0f, 0.0f, "HD21"), amide("HD21", 150.0f, 180.0f, "HD22")}},
    {"NE2", {"CD ", "CG ", 1.0f, 120.0f, kPyramidal}, Planar::kFixed, kNoExtra, 20, 2, {amide("HE22", -30.0f, 0.0f, "HE21"), amide("HE21", 150.0f, 180.0f, "HE22")}},
    {"NH1", {"CZ ", "NE ", 1.0f, 120.0f, kPyramidal}, Planar::kFixed, kNoExtra, 20, 2, {{"HH11", -30.0f, 0.0f}, {"HH12", 150.0f, 180.0f}}},
    {"NH2", {"CZ ", "NE ", 1.0f, 120.0f, kPyramidal}, Planar::kFixed, kNoExtra, 20, 2, {{"HH21", -30.0f, 0.0f}, {"HH22", 150.0f, 180.0f}}},
    {"OG ", {"CB ", "CA ", 0.96f, 106.0f, kFullTurn}, Planar::kNone, kNoExtra, 20, 1, {{" HG ", 0.0f, 0.0f, " HG1"}}},
    {"OG1", {"CB ", "CA ", 0.96f, 106.0f, kFullTurn}, Planar::kNone, kNoExtra, 20, 1, {{" HG1", 0.0f, 0.0f}}},
    {"OH ", {"CZ ", "CE1", 0.96f, 106.0f, kFullTurn}, Planar::kNone, kNoExtra, 20, 1, {{" HH ", 0.0f, 0.0f}}},
    {"SG ", {"CB ", "CA ", 1.325f, 95.0f, kFullTurn}, Planar::kNone, kNoExtra, 20, 1, {{" HG ", 0.0f, 0.0f, " HG1"}}},
    // Versions before 1.3 modelled an ammonium as one hydrogen at 120 degrees.
    {"NZ ", {"CE ", "CD ", 1.0f, 120.0f, kFullTurn}, Planar::kNone, kNoExtra, 20, 1, {{" HZ1", 0.0f, 0.0f}}, &kLysineAmmonium},
    {"ND1", {"CG ", "CB ", 1.0f, 126.0f, kRing}, Planar::kFixed, kNoExtra, 20, 1, {{" HD1", -10.0f, 0.0f}}},
    {"NE2", {"CD2", "CG ", 1.0f, 120.0f, kRing}, Planar::kFixed, kNoExtra, 20, 1, {{" HE2", 170.0f, 180.0f}}},
    {"NE1", {"CD1", "CG ", 0.976f, 126.0f, kPyramidal}, Planar::kFixed, kNoExtra, 20, 1, {{" HE1", 150.0f, 180.0f}}},
    {"NE ", {"CD ", "CG ", 1.0f, 120.0f, kPyramidal}, Planar::kMeasured, {"CZ ", 0}, 20, 1, {{" HE ", -30.0f, 0.0f}}},
    // C of the previous residue sets phi.
    {"N  ", {"CA ", "C  ", 0.997f, 117.0f, kPyramidal}, Planar::kMeasured, {"C  ", -1}, 40, 1, {{" H  ", -30.0f, 0.0f, " HN "}}},
    // With --all-donors, a backbone N without that C (a chain start or the
    // residue after a gap) is an amine turned like lysine's.
    {"N  ", {"CA ", "C  ", 1.0f, 120.0f, kFullTurn}, Planar::kNone, kNoExtra, 40, 1, {{" H1 ", 0.0f, 0.0f}}, &kChainStartAmmonium},
};

// In the order of the protein keys of DonorGroup, the terminal amine last.
constexpr int kTerminalAmine = static_cast<int>(DonorGroup::kBackboneAmide);
static_assert(std::size(kGroups) == kTerminalAmine + 1);

constexpr int rowOf(DonorGroup g) { return static_cast<int>(g) - static_cast<int>(DonorGroup::kAsnAmide); }
constexpr const ProteinGroup& kBackbone = kGroups[rowOf(DonorGroup::kBackboneAmide)];

}  // namespace

const ProteinGroup* proteinGroup(DonorGroup g) { return isProteinGroup(g) ? &kGroups[rowOf(g)] : nullptr; }

Name3 donorAtomOf(const ProteinGroup& g) { return g.donor; }

const Ammonium* ammoniumOf(const ProteinGroup& g, const Rules& rules) {
    return rules.ammoniumThreeHydrogens ? g.ammonium : nullptr;
}

ProteinRole proteinRoleOf(const AtomRole& r) { return {proteinGroup(r.donor), r.handOff}; }

ProteinRole proteinRoleOf(Name3 residue, Name3 atom, std::string_view variant) {
    const AtomRow a = atomRow(residueRow(residue), ResidueKind::kProtein, atom, variantRow(variant));
    return {proteinGroup(a.donor), a.handOff};
}

namespace {

// The group donor i of `group` is: a backbone N without the C before it (a
// chain start) is an amine with --all-donors and no donor without; null
// for none.
const ProteinGroup* groupAt(const DonorModelling& m, const ProteinGroup& group, int i) {
    if (&group != &kBackbone ||
        findRefAtom(m.structure.protein, i, group.window, group.extra, m.rules.refAtomsOfOwnChainAndLocation) >= 0)
        return &group;
    return m.allDonors ? &kGroups[kTerminalAmine] : nullptr;
}

// The ammonium's three hydrogens for the network: each through its third of
// the turn, at the positions the records' scan visits.
void keepAmmoniumForNetwork(DonorModelling& m, const Ammonium& a, ScanSpec scan, int i) {
    const int count = a.hydrogens.count;
    scan.steps = scan.steps / count;
    for (int k = 0; k < count; ++k) {
        scan.start = 360.0f / static_cast<float>(count) * static_cast<float>(k);
        m.scanned.push_back({scan, Table::kProtein, i, a.hydrogens.name[k], k > 0});
    }
}

// The hydrogens left on an ammonium that carries substituents (a methyl- or
// dimethyl-lysine with --modified) do not turn: they stand where the
// tetrahedron leaves room, 120 and 240 degrees in torsion from the first
// substituent, of which a second takes the nearer. Each is one position,
// a record per acceptor it bonds, named by the hydrogen of the plain
// ammonium standing at its torsion.
// The corners a substituted ammonium leaves its hydrogens: torsions
// slot[from] to slot[to - 1], none of three substituents.
struct FreeCorners {
    float slot[2] = {0.0f, 0.0f};
    int from = 0, to = 0;
};

FreeCorners freeAmmoniumCorners(const ScanSpec& scan, const PlacementFrame& frame, const Vec3* substituent, int found,
                                Warnings& warnings) {
    FreeCorners f;
    if (found >= 3) return f;
    const float first = torsionAngle(scan.third, scan.bonded, scan.donor, substituent[0], warnings);
    f.slot[0] = first + 120.0f;
    f.slot[1] = first + 240.0f;
    for (float& t : f.slot) {
        if (t < 0.0f) t = t + 360.0f;
        if (t >= 360.0f) t = t - 360.0f;
    }
    f.to = 2;
    if (found == 2) {
        const float d0 = atomDistance(place(frame, f.slot[0]), substituent[1]);
        const float d1 = atomDistance(place(frame, f.slot[1]), substituent[1]);
        if (d0 < d1) {
            f.from = 1;
        } else {
            f.to = 1;
        }
    }
    return f;
}

void modelSubstitutedAmmonium(DonorModelling& m, const Ammonium& a, ScanSpec& scan, const Vec3* substituent, int found,
                              const Candidates& c, int i) {
    const FreeCorners f = freeAmmoniumCorners(
        scan, placementFrame(scan.third, scan.bonded, scan.donor, scan.angle, scan.bond), substituent, found, m.warnings);
    scan.steps = 1;
    scan.planarStep = 0;
    for (int k = f.from; k < f.to; ++k) {
        scan.start = f.slot[k];
        scanHydrogen(scan, m.proteinWork, m.warnings);
        appendScanRecords(m.proteinWork, c, m.cutoffs, Name4(), i, 0.0f, nullptr, m.lists.rotatable, &a.hydrogens);
        if (m.rules.hydrogenNetwork) m.scanned.push_back({scan, Table::kProtein, i, a.hydrogens.name[a.hydrogens.at(f.slot[k])]});
    }
}

}  // namespace

void modelProteinGroup(DonorModelling& m, const ProteinGroup& group, int i, const Candidates& c) {
    const AtomTable& p = m.structure.protein;
    // Without --all-donors a chain start finds no C below and places nothing:
    // the search for it is left to the scan's set-up.
    const ProteinGroup* at = m.allDonors ? groupAt(m, group, i) : &group;
    if (!at) return;
    const ProteinGroup& g = *at;
    const bool measured = g.planar == Planar::kMeasured;
    const Ammonium* ammonium = ammoniumOf(g, m.rules);
    ScanSpec scan;
    int extraAt = -1;
    bool lined = false;
    if (!setUpScan(p, m.at.protein, i, g.window, m.rules.refAtomsOfOwnChainAndLocation,
                   ammonium ? ammonium->geometry : g.geometry, g.planar != Planar::kNone, measured ? &g.extra : nullptr,
                   &extraAt, scan, m.rules.referencesOnOneLinePlaceNothing ? &lined : nullptr) ||
        (measured && m.rules.referencesOnOneLinePlaceNothing &&
         (lined = onOneLine(m.at.protein[extraAt], scan.donor, scan.bonded)))) {
        // A measured planar torsion about a straight CD-NE-CZ has no plane either.
        if (lined) keepUnplaced(m, Table::kProtein, i);
        return;
    }
    ScanWork& w = m.proteinWork;
    w.count = c.count;
    for (int k = 0; k < c.count; ++k) w.acceptor[k] = m.at.of(c.table[k])[c.atom[k]];
    if (ammonium && m.rules.modifiedKeepChemistry) {
        Vec3 substituent[kMaxSubstituents];
        const int found = substituentsOf(p, m.at.protein, i, g.window, substituent);
        if (found > 0) {
            modelSubstitutedAmmonium(m, *ammonium, scan, substituent, found, c, i);
            return;
        }
    }

    const float base =
        measured ? torsionAngle(m.at.protein[extraAt], scan.donor, scan.bonded, scan.third, m.warnings) + 180.0f : 0.0f;
    // A rotatable amine carries three hydrogens, of which one is modelled.
    const int carried = g.planar == Planar::kNone && g.donor.c[0] == 'N' ? 3 : g.hydrogenCount;
    const unsigned kept = m.rules.modifiedKeepChemistry
                              ? hydrogensCarried(p, m.at.protein, i, g.window, scan, g.h, g.hydrogenCount, carried, base)
                              : ~0u;
    if (kept == 0) return;

    ResultLists& lists = m.lists;
    ResultList* planarList = g.planar == Planar::kNone ? nullptr : &lists.planarProtein;
    ResultList& bestList = g.planar == Planar::kNone ? lists.rotatable : lists.nonplanarProtein;
    for (int h = 0; h < g.hydrogenCount; ++h) {
        if (!(kept >> h & 1u)) continue;
        scan.start = base + g.h[h].start;
        scanHydrogen(scan, w, m.warnings);
        const Name4 name = g.h[h].nameFor(m.rules);
        appendScanRecords(w, c, m.cutoffs, name, i, base + g.h[h].planar, planarList, bestList,
                          ammonium ? &ammonium->hydrogens : nullptr);
        if (m.rules.hydrogenNetwork) {
            if (ammonium) {
                keepAmmoniumForNetwork(m, *ammonium, scan, i);
            } else {
                m.scanned.push_back({scan, Table::kProtein, i, name});
            }
        }
    }
}

bool proteinGroupFrame(const DonorModelling& m, const ProteinGroup& group, int i, GroupFrame& frame) {
    const ProteinGroup* g = groupAt(m, group, i);
    if (!g) return false;
    frame = {g->geometry.bonded, g->geometry.third, g->window, g->planar == Planar::kNone};
    return true;
}

}  // namespace varnelix

namespace varnelix {

int placeProteinHydrogens(DonorModelling& m, const ProteinGroup& group, int i, GroupHydrogen* out, bool* chainStart) {
    const AtomTable& p = m.structure.protein;
    const ProteinGroup* at = m.allDonors ? groupAt(m, group, i) : &group;
    if (!at) return 0;
    const ProteinGroup& g = *at;
    *chainStart = &g == &kGroups[kTerminalAmine];
    const bool measured = g.planar == Planar::kMeasured;
    const Ammonium* ammonium = ammoniumOf(g, m.rules);
    ScanSpec scan;
    int extraAt = -1;
    if (!setUpScan(p, m.at.protein, i, g.window, m.rules.refAtomsOfOwnChainAndLocation,
                   ammonium ? ammonium->geometry : g.geometry, g.planar != Planar::kNone, measured ? &g.extra : nullptr,
                   &extraAt, scan))
        return 0;
    if (ammonium) {
        // Staggered, the first hydrogen anti to the third atom; of a
        // substituted ammonium, the corners its substituents leave.
        const TurnedTogether& h = ammonium->hydrogens;
        Vec3 substituent[kMaxSubstituents];
        const int found = m.rules.modifiedKeepChemistry ? substituentsOf(p, m.at.protein, i, g.window, substituent) : 0;
        const PlacementFrame frame = placementFrame(scan.third, scan.bonded, scan.donor, scan.angle, scan.bond);
        int n = 0;
        if (found == 0) {
            for (int k = 0; k < h.count && n < kMaxGroupHydrogens; ++k) {
                float torsion = 180.0f + 360.0f / static_cast<float>(h.count) * static_cast<float>(k);
                if (torsion >= 360.0f) torsion = torsion - 360.0f;
                out[n++] = {h.name[h.at(torsion)], place(frame, torsion), torsion};
            }
            return n;
        }
        const FreeCorners f = freeAmmoniumCorners(scan, frame, substituent, found, m.warnings);
        for (int k = f.from; k < f.to; ++k) out[n++] = {h.name[h.at(f.slot[k])], place(frame, f.slot[k]), f.slot[k]};
        return n;
    }
    const float base =
        measured ? torsionAngle(m.at.protein[extraAt], scan.donor, scan.bonded, scan.third, m.warnings) + 180.0f : 0.0f;
    const int carried = g.planar == Planar::kNone && g.donor.c[0] == 'N' ? 3 : g.hydrogenCount;
    const unsigned kept = m.rules.modifiedKeepChemistry
                              ? hydrogensCarried(p, m.at.protein, i, g.window, scan, g.h, g.hydrogenCount, carried, base)
                              : ~0u;
    if (kept == 0) return 0;
    return placeGroupHydrogens(scan, g.h, g.hydrogenCount, kept, g.planar == Planar::kNone, base,
                               m.rules, out);
}

}  // namespace varnelix
