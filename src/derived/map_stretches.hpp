#pragma once
// The interface map's stretches: the rows of each ladder it draws, made from
// the strands (duplexes, a template with several strands, each chain by its
// secondary structure), the most contacted kept, then placed as ladders.
#include <cstddef>
#include <vector>

#include "derived/map_strands.hpp"

namespace varnelix::map_layout {

// One row of a ladder: a nucleotide of either column, or -1.
struct Row {
    int left = -1, right = -1;
};

// The rows of one ladder, and what its MapLadder says of them.
struct Stretch {
    std::vector<Row> rows;
    int leftChain, rightChain;
    bool above, below, folded;
    int contacts = 0;  // lines to its nucleotides, counted when there are too many stretches
    bool stem = false;  // a stem of a chain's secondary structure
    double drop = 0;    // how far below the others it stands: a branch of a multi-branch loop
    bool under = false;  // drawn below the stretch before it, at its x (MapLadder::place)
};

// The rows of two strands drawn antiparallel: `down` 5'->3' downwards,
// `up` opposite, its pairs with `down` side by side. Pairs that cannot all
// stand opposite (crossing ones) keep the longest consistent run.
std::vector<Row> ladderRows(const std::vector<int>& down, const std::vector<int>& up,
                            const std::vector<MapNucleotide>& nucleotides);

// The rows of each stretch that `rows` rows are cut into: at most
// kMapRowsPerLadder, as even as can be (the last may have fewer).
std::size_t stretchLength(std::size_t rows);

// Rows cut into stretches of stretchLength rows.
void cutIntoStretches(const std::vector<Row>& rows, int chain, int rightChain, std::vector<Stretch>& stretches);

// The stretches of each duplex or single strand, in order of the strands;
// with `secondaryStructure` by pieces of strands and their secondary
// structure (a multi-branch loop's ring in `rings`).
void collectStretches(const Strands& strands, const std::vector<MapNucleotide>& nucleotides, bool secondaryStructure,
                      std::vector<Stretch>& stretches, std::vector<std::vector<int>>& rings);

// Too many stretches: the most contacted, in their order.
void keepMostContacted(const InterfaceMap& map, std::vector<Stretch>& stretches);

// A ladder per stretch, and the nucleotides of its rows, top to bottom.
void placeLadderRows(const std::vector<Stretch>& stretches, InterfaceMap& out);

}  // namespace varnelix::map_layout
