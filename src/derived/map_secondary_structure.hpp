#pragma once
// A chain of the interface map drawn by its secondary structure: its stems
// as short ladders, the runs between them as columns, a multi-branch loop
// as a junction with its branches hanging below its closing stem.
#include <vector>

#include "derived/map_stretches.hpp"

namespace varnelix::map_layout {

// Strand `strand`, which forms no duplex, by its secondary structure: each stem
// (pairs one inside the next with no pair between them: stacked, or across
// a bulge or an interior loop) a ladder, its 5' strand down the left column
// and its 3' strand up the right, a hairpin's loop shared between the two
// below its last pair (folded); the nucleotides of no stem (the ends, the
// strands of a multi-branch loop) a column per run; all in order of their
// first nucleotide, but at a multi-branch loop, whose ring is added to
// `rings`. `chainStart` and `chainEnd`: the strand begins or ends its chain.
void secondaryStructureStretches(const std::vector<int>& strand, bool chainStart, bool chainEnd,
                                 const std::vector<MapNucleotide>& nucleotides, std::vector<Stretch>& stretches,
                                 std::vector<std::vector<int>>& rings);

}  // namespace varnelix::map_layout
