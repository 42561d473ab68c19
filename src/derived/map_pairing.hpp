#pragma once
// The map's pairs of --compat 1.0 and 1.1, which predate the base pairs
// found by the bases' own bonds.
#include <vector>

#include "derived/interface_map.hpp"

namespace varnelix::map_layout {

// Complementary bases (A-T, A-U, G-C, G-U) whose purine N1 and pyrimidine N3
// (of the first model that holds nucleic acid) lie within 3.3 A, each base
// in its closest pair only: sets MapNucleotide::partner.
void pairByEdgeAtoms(const AtomTable& na, const std::vector<int>& nucleotideOfAtom,
                     std::vector<MapNucleotide>& nucleotides);

}  // namespace varnelix::map_layout
