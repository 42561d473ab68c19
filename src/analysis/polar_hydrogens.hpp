#pragma once
// The polar hydrogens of the protonated structure: every hydrogen of every
// protein and nucleic-acid donor of the residue dictionary, bonding or not,
// at its one place. The hydrogen network's (ResultLists::placed) where it
// decided one; elsewhere the default of the donor's group (a planar group's
// planar position, a rotatable group staggered). A histidine's ring
// nitrogen carries one only in the state chosen for it, a cysteine's SG none
// in a disulfide; a donor whose
// residue has hydrogens of the file (--hydrogens input) keeps those.
#include <string_view>
#include <vector>

#include "chemistry/residues.hpp"
#include "donors/input_hydrogens.hpp"
#include "structure/settings.hpp"

namespace varnelix {

// The donor kinds the notes count, by DonorGroup; one more: the amine of a
// chain start.
inline constexpr unsigned char kChainStartAmine = kDonorGroupCount;
inline constexpr int kDonorKindCount = kDonorGroupCount + 1;
std::string_view donorKindName(unsigned char kind);

// What the placement reuses from one step to the next.
struct PolarHydrogenWork {
    AtomRoles roles;
    InputHydrogens fileHydrogens;
    std::vector<int> recordOf[2];    // per atom of the protein and nucleic-acid tables
    std::vector<int> placedFirst[2];  // per atom and one past the last, into placedOrder
    std::vector<int> placedOrder;
    std::vector<int> thiols;  // the cysteine SG atoms of the protein
    ResultLists scratch;  // the modelling's lists, which the placement never fills
    Warnings warnings;    // of the placement alone: the run's counts stay the analysis's
};

// For the records of the tables' current step (s.records): the positions
// of the atoms a flip turned, and the hydrogens of every donor of the
// tables appended to s.records.added, in the order of their donors'
// records. After the analysis of the step.
void placePolarHydrogens(Structure& s, const ResultLists& lists, const Settings& settings, PolarHydrogenWork& work);

}  // namespace varnelix
