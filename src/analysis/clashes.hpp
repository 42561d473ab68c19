#pragma once
// The pairs of atoms too close to be a hydrogen bond's (structure/results.hpp,
// Clash): found through the neighbour grid, never by trying every pair.
#include <memory>
#include <vector>

#include "chemistry/residues.hpp"
#include "search/neighbour_search.hpp"
#include "structure/results.hpp"

namespace varnelix {

// The grids and flags of the search, kept from one model to the next.
class ClashSearch {
public:
    explicit ClashSearch(IndexFactory makeIndex = makeGridIndex) : makeIndex_(makeIndex) {}

    // Every clash of the structure as its tables stand, in clashBefore's
    // order, into `clashes` (emptied first): of the protein with the nucleic
    // acid and, with `proteinChains`, a donor and an acceptor of two protein
    // chains. Two atoms of different alternate locations, or of different
    // models, never clash.
    void find(const Structure& s, const AtomRoles& roles, bool proteinChains, std::vector<Clash>& clashes);

private:
    IndexFactory makeIndex_;
    std::unique_ptr<NeighbourIndex> nucleic_, protein_;
    std::vector<char> eligible_;
};

}  // namespace varnelix
