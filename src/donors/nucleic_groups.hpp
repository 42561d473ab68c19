#pragma once
// The donor groups of the nucleic acid, modelled against one protein atom at
// a time as the partner search meets them: the amino and imino hydrogens of
// the bases and, with --all-donors, the hydroxyls of the sugars.
#include "chemistry/residues.hpp"
#include "donors/donor_modelling.hpp"

namespace varnelix {

// Reference atoms of a nucleic-acid donor are looked for this many table
// positions either side of it.
inline constexpr int kNucleicWindow = 30;

// Hydrogens on `donor`, every reference atom in the donor's residue; which
// residues carry it the dictionary says.
struct NucleicGroup {
    Name3 donor;
    GroupGeometry geometry;
    int hydrogenCount;
    HydrogenRow h[2];
};

// The geometry row of a base's amino or imino group; null for a key of
// none or of another kind.
const NucleicGroup* nucleicGroup(DonorGroup g);

// Models the hydrogens of nucleic-acid donor j against protein atom i, at
// donor-acceptor distance d; records go to the nucleic-acid lists.
void modelNucleicDonor(DonorModelling& m, const NucleicGroup& g, int j, int i, float d);

// The hydrogens of base donor j at their default places (placeGroupHydrogens),
// into `out` (room for kMaxGroupHydrogens). Returns how many.
int placeNucleicHydrogens(DonorModelling& m, const NucleicGroup& g, int j, GroupHydrogen* out);

// Which phosphate, when the file has it, makes a hydroxyl's oxygen an ester
// oxygen instead.
enum class EsterPhosphate {
    kNone,         // 2'-OH: always a hydroxyl
    kOwnResidue,   // O5': the P of its own residue
    kNextResidue,  // O3': the P of the residue numbered one higher
};

// A rotatable sugar hydroxyl: one hydrogen turned through a full circle,
// best positions only, every reference atom in the donor's residue.
struct NucleicHydroxyl {
    Name3 donor;
    GroupGeometry geometry;
    EsterPhosphate ester;
    HydrogenRow h;
};

// The geometry row of a sugar hydroxyl; null for a key of another kind.
const NucleicHydroxyl* nucleicHydroxyl(DonorGroup g);
// The hydroxyl of key `key` whose oxygen is nucleic-acid atom j, or null:
// also null for an O5' or O3' whose phosphate is there, found in j's chain
// and model among the same neighbours as the reference atoms.
const NucleicHydroxyl* nucleicHydroxylOf(const AtomTable& n, int j, DonorGroup key);

// Models the hydrogen of hydroxyl j against protein atom i, at donor-acceptor
// distance d; records go to the list of rotatable nucleic-acid groups.
void modelNucleicHydroxyl(DonorModelling& m, const NucleicHydroxyl& g, int j, int i, float d);
// The hydrogen of hydroxyl j at its default place, as placeNucleicHydrogens.
int placeNucleicHydroxyl(DonorModelling& m, const NucleicHydroxyl& g, int j, GroupHydrogen* out);

}  // namespace varnelix
