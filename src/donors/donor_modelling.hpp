#pragma once
// What every donor group shares: the rows that describe a group, the state
// of the modelling, the set-up of a group's torsion scan from its reference
// atoms and the appending of its records. The protein and nucleic-acid
// groups each keep their own table beside this.
#include <vector>

#include "geometry/scan.hpp"
#include "structure/compat.hpp"
#include "structure/results.hpp"

namespace varnelix {

// The candidate acceptors of one donor, each with the table it comes from.
struct Candidates {
    int count = 0;
    float distance[kMaxCandidates];  // donor-acceptor
    int atom[kMaxCandidates];
    Table table[kMaxCandidates];

    // Keeps the ten nearest; among equal distances the earlier one stays.
    void add(float dist, int acceptor, Table t);
    // Brings the nearest to the front by exchanges, the rest keep their places.
    void nearestToFront();
};

// A reference atom: its name and its residue number as an offset from the
// donor's.
struct RefAtom {
    Name3 name;
    int resOffset = 0;
};

// The rule under which a hydrogen took the name the PDB gives it.
enum class RenamedBy : unsigned char {
    kPdbNames,         // version 1.2: HN, HG1 of serine, adenine's and guanine's amino hydrogens
    kAmideConvention,  // version 1.3: the amide hydrogens of asparagine and glutamine
};

// One hydrogen of a donor group: its name and its first scanned and planar
// torsions, counted from the group's base torsion. Earlier versions named
// some hydrogens otherwise than the PDB does: `earlierName`, blank where
// they agreed, until the rule `renamedBy`.
struct HydrogenRow {
    Name4 name;
    float start;
    float planar;
    Name4 earlierName{};
    RenamedBy renamedBy = RenamedBy::kPdbNames;

    Name4 nameFor(const Rules& r) const {
        if (earlierName == Name4()) return name;
        const bool renamed = renamedBy == RenamedBy::kPdbNames ? r.pdbHydrogenNames : r.amideHydrogen1CisToOxygen;
        return renamed ? name : earlierName;
    }
};

// Hydrogens of one donor evenly spaced about its bond and turned together,
// an ammonium's three: hydrogen k stands at the turn's torsion + k * 360 /
// count, the turn going from 0 to below 360 / count. One hydrogen scanned
// through the full turn visits every position any of them takes, so the
// best position per acceptor is that of the scan; it is named by the
// hydrogen that stands there.
struct TurnedTogether {
    int count;
    Name4 name[3];

    // Which hydrogen stands at `torsion`, from 0 to below 360.
    constexpr int at(float torsion) const {
        const float spacing = 360.0f / static_cast<float>(count);
        int k = 0;
        while (k + 1 < count && torsion >= spacing * static_cast<float>(k + 1)) ++k;
        return k;
    }
};

// What places a group's hydrogens: the torsion third-bonded-donor-H, the
// donor-H bond, the bonded-donor-H angle and the number of 2-degree steps.
struct GroupGeometry {
    Name3 bonded, third;
    float bond, angle;
    int steps;
};

// A hydrogen as its group scanned it (its first torsion set), kept for the
// hydrogen network, which chooses one of the scan's positions afterwards.
// The hydrogens of an ammonium turn together: its three are three entries,
// each scanned through its own third of the turn (starts 0, 120 and 240
// degrees, 60 steps), the second and third with `turnsWithPrevious`, so
// that step s of each stands for one position of the group.
struct ScannedHydrogen {
    ScanSpec scan;
    Table donorTable = Table::kProtein;
    int donor = 0;
    Name4 name;
    bool turnsWithPrevious = false;
};

// The modelling state of a run: what it reads, where its records go, and the
// working arrays of the scans, allocated once.
struct DonorModelling {
    DonorModelling(const Structure& s, ResultLists& lists, Warnings& warnings)
        : structure(s), lists(lists), warnings(warnings) {}

    const Structure& structure;
    AtomPositions at;  // where the sweep reads the atoms
    ResultLists& lists;
    Warnings& warnings;
    Cutoffs cutoffs{};
    bool allDonors = false;  // nucleic-acid hydroxyls and N-terminal amines too
    Rules rules = rulesOf(Compat::kCurrent);  // those of the version whose records are made
    ScanWork proteinWork;   // a protein hydrogen against its candidates
    ScanWork nucleicWork;   // a nucleic-acid hydrogen against one protein atom
    Candidates partner;     // that protein atom, as the only candidate
    // Under the network rule: every hydrogen scanned, once (a nucleic-acid
    // hydrogen is scanned against each protein atom near it), and where a
    // nucleic-acid donor's hydrogens are in it (atom * 2 + hydrogen, -1).
    std::vector<ScannedHydrogen> scanned;
    std::vector<int> nucleicScanned;
};

// Whether atom k of t is of the residue `offset` from atom i's (0 its own,
// -1 the one before, 1 the one after), by number and insertion code.
bool residueAt(const AtomTable& t, int k, int i, int offset);

// The atom named `ref` in the residue ref.resOffset from atom i's, among its
// neighbours within `window` table positions, of its own model (the last
// match wins); -1 for none. With `ownChainAndLocation`, an atom of another
// chain, or of another alternate location than a located donor's, is passed
// over: a hydrogen is placed from the atoms it would be bonded to, not from
// those of a neighbouring chain's residue of the same number.
int findRefAtom(const AtomTable& t, int i, int window, RefAtom ref, bool ownChainAndLocation);

// Reference atoms within this many degrees of one line set no plane that the
// rounding of their coordinates would not tip over (at 1 degree a 0.001 A
// shift turns it by some 2 degrees): no hydrogen is placed from them.
inline constexpr float kOnOneLineDegrees = 1.0f;
// Whether a, b and c lie on one line, b between or beside the others: the
// angle a-b-c within kOnOneLineDegrees of 0 or 180 degrees, or a or c on b.
bool onOneLine(Vec3 a, Vec3 b, Vec3 c);

// Sets up the scan of donor i of table t, its atoms at `pos`, from its
// reference atoms, found within `window` table positions as findRefAtom
// finds them; `extra` (when given) is found the same way into *extraAt.
// False when one is missing or the bonded atom sits on the donor, so that no
// hydrogen is placed from undefined positions; with `lined` given (the rule
// referencesOnOneLinePlaceNothing), also when the third, bonded and donor
// atoms lie on one line, and then *lined is set.
bool setUpScan(const AtomTable& t, const Vec3* pos, int i, int window, bool ownChainAndLocation, const GroupGeometry& g, bool planar,
               const RefAtom* extra, int* extraAt, ScanSpec& scan, bool* lined = nullptr);

// Keeps donor i of table t, given no hydrogen for want of a plane, for the
// note that names it.
void keepUnplaced(DonorModelling& m, Table t, int i);

// The heavy atoms bonded to donor i of t that its parent residue lacks (a
// methyl, a phosphate), when i is of a modified residue: their count, at
// most kMaxSubstituents, positions into `substituent`.
inline constexpr int kMaxSubstituents = 3;
int substituentsOf(const AtomTable& t, const Vec3* pos, int i, int window, Vec3 (&substituent)[kMaxSubstituents]);

// Which of a group's hydrogens donor i of t carries, as bits (bit h for
// hydrogen h of `h`): all of them, unless i is of a modified residue that
// bonds the donor to heavy atoms its parent lacks (a methyl, a phosphate).
// Each such substituent takes the place of one of the `carried` hydrogens
// of the parent; of two modelled hydrogens with one left, the one whose
// planar position lies farther from the substituent stays. `planarBase` is
// added to each row's planar torsion.
unsigned hydrogensCarried(const AtomTable& t, const Vec3* pos, int i, int window, const ScanSpec& scan, const HydrogenRow* h,
                          int modelled, int carried, float planarBase);

// A hydrogen of a group at the one place a structure gives it.
struct GroupHydrogen {
    Name4 name;
    Vec3 position;
    float torsion = 0;
};
inline constexpr int kMaxGroupHydrogens = 3;
// Where a group's scan puts its hydrogens when no bond chooses: a planar
// group's at the planar position, a rotatable group's staggered, its first
// hydrogen anti to the third reference atom (180 degrees) and any other
// its row's start further on. Of the rows `h`, those whose bit is set in
// `kept`; `base` is added to each row's torsions. Returns how many.
int placeGroupHydrogens(const ScanSpec& scan, const HydrogenRow* h, int rows, unsigned kept, bool rotatable, float base,
                        const Rules& rules, GroupHydrogen* out);

// Appends the records of one scanned hydrogen: the accepted planar pairs to
// `planar` (when the group has a planar position) and the accepted best
// positions to `best`, in candidate order. With `together`, the scan stands
// for hydrogens turned together and each best position takes the name of
// the one at its torsion; `name` otherwise.
void appendScanRecords(const ScanWork& w, const Candidates& c, Cutoffs cut, Name4 name, int donor,
                       float planarTorsion, ResultList* planar, ResultList& best,
                       const TurnedTogether* together = nullptr);

}  // namespace varnelix
