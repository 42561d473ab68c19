#pragma once
// The donor groups of the nucleic acid, modelled against one protein atom at
// a time as the partner search meets them: the amino and imino hydrogens of
// the bases and, with --all-donors, the hydroxyls of the sugars.
#include <array>

#include "donors/donor_modelling.hpp"

namespace varnelix {

// Reference atoms of a nucleic-acid donor are looked for this many table
// positions either side of it.
inline constexpr int kNucleicWindow = 30;

// Hydrogens on `donor` of one of `residues`, every reference atom in the
// donor's residue.
struct NucleicGroup {
    Name3 donor;
    std::array<Name3, 3> residues;
    int residueCount;
    GroupGeometry geometry;
    int hydrogenCount;
    HydrogenRow h[2];
};

// The group whose donor is this atom of this residue; null for none.
const NucleicGroup* nucleicGroupOf(Name3 atom, Name3 residue);
// The group of nucleic-acid atom j: by its atom and residue names, and (but
// with the rules of version 1.0) the N1 of a pseudouridine read as U.
const NucleicGroup* nucleicDonorGroupOf(const Structure& s, int j, bool version10);
// N9 of a purine or N1 of a pyrimidine, which accepts nothing.
bool isGlycosidicNitrogen(Name3 atom, Name3 residue);

// Models the hydrogens of nucleic-acid donor j against protein atom i, at
// donor-acceptor distance d; records go to the nucleic-acid lists.
void modelNucleicDonor(DonorModelling& m, const NucleicGroup& g, int j, int i, float d);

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

// The hydroxyl whose oxygen is nucleic-acid atom j, or null: also null for
// an O5' or O3' whose phosphate is there, found in j's chain and model among
// the same neighbours as the reference atoms.
const NucleicHydroxyl* nucleicHydroxylOf(const AtomTable& n, int j);

// Models the hydrogen of hydroxyl j against protein atom i, at donor-acceptor
// distance d; records go to the list of rotatable nucleic-acid groups.
void modelNucleicHydroxyl(DonorModelling& m, const NucleicHydroxyl& g, int j, int i, float d);

}  // namespace varnelix
