#pragma once
// The donor groups of the protein: side-chain amides, guanidinium, imino
// and ring hydrogens, rotatable hydroxyls, thiols and amines, the backbone
// amide and, with --all-donors, the amine of a chain start; and the acceptor
// atoms that only hand themselves to the nucleic-acid donors near them.
#include <string_view>

#include "chemistry/residues.hpp"
#include "donors/donor_modelling.hpp"

namespace varnelix {

struct ProteinGroup;

// What a protein atom does in the sweep.
struct ProteinRole {
    const ProteinGroup* group = nullptr;  // a donor: its group
    bool handOff = false;                 // an acceptor offered to nucleic-acid donors
};
// The geometry row of a protein donor group; null for a key of none or of
// the nucleic acid.
const ProteinGroup* proteinGroup(DonorGroup g);
Name3 donorAtomOf(const ProteinGroup& g);
ProteinRole proteinRoleOf(const AtomRole& r);
// `variant` is the file's name of a residue read as `residue` (HID for HIS),
// empty for none: the dictionary's changes for it apply.
ProteinRole proteinRoleOf(Name3 residue, Name3 atom, std::string_view variant = {});

// An ammonium (lysine NZ, a chain start's N): three hydrogens, tetrahedral
// about the nitrogen, 120 degrees apart in torsion and turned together.
// Hydrogen k (HZ1, HZ2, HZ3) stands at torsion turn + 120 k, the torsion
// counted from geometry.third through geometry.bonded; the turn takes 0 to
// 118 in 2-degree steps. The records scan one of them from 0 to 358 and
// name each best position by the hydrogen standing at its torsion
// (hydrogens.at).
struct Ammonium {
    GroupGeometry geometry;
    TurnedTogether hydrogens;
};
// The ammonium row of group g under `rules`; null where the group is none,
// or where the rules model it as one hydrogen turned through 360 degrees.
const Ammonium* ammoniumOf(const ProteinGroup& g, const Rules& rules);

// Models the hydrogens of protein donor i against its candidate acceptors.
void modelProteinGroup(DonorModelling& m, const ProteinGroup& g, int i, const Candidates& c);

// The hydrogens of protein donor i of `group` at their default places
// (placeGroupHydrogens), into `out` (room for kMaxGroupHydrogens); a chain
// start's amine with m.allDonors (then `chainStart`). Returns how many.
int placeProteinHydrogens(DonorModelling& m, const ProteinGroup& group, int i, GroupHydrogen* out, bool* chainStart);

// What a donor whose hydrogens the file gives needs of its group: the atoms
// its hydrogens' torsions are measured from (third-bonded-donor-H), found
// within `window` table positions, and whether its records are those of a
// rotatable group.
struct GroupFrame {
    Name3 bonded, third;
    int window = 0;
    bool rotatable = false;
};
// The frame of group g at protein donor i, as modelProteinGroup takes it (a
// backbone N without the previous C is an amine with --all-donors, and no
// donor without it); false for no donor.
bool proteinGroupFrame(const DonorModelling& m, const ProteinGroup& g, int i, GroupFrame& frame);

}  // namespace varnelix
