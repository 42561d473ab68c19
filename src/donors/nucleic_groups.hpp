#pragma once
// The donor groups of the nucleic-acid bases: amino and imino hydrogens
// modelled against one protein atom at a time, as the partner search meets
// them.
#include <array>

#include "donors/donor_modelling.hpp"

namespace varnelix {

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

// Models the hydrogens of nucleic-acid donor j against protein atom i, at
// donor-acceptor distance d; records go to the nucleic-acid lists.
void modelNucleicDonor(DonorModelling& m, const NucleicGroup& g, int j, int i, float d);

}  // namespace varnelix
