#pragma once
// The atoms near one protein atom: those of the nucleic-acid table and,
// when indexed, those of the protein table, within the donor-acceptor
// cut-off and of the atom's own model, in table order. The search only
// finds atoms; which of them accept or donate is the caller's to decide.
#include <memory>
#include <vector>

#include "search/neighbour_search.hpp"

namespace varnelix {

class PartnerSearch {
public:
    explicit PartnerSearch(IndexFactory makeIndex = makeGridIndex);

    // Index the atoms of one table whose flag is set, at `at`; once after
    // reading. The protein atoms are indexed only when asked for.
    void indexNucleic(const Structure& s, AtomPositions at, float cutoff, const std::vector<char>& flags);
    void indexProtein(const Structure& s, AtomPositions at, float cutoff, const std::vector<char>& flags);

    // The indexed atoms near protein atom i; valid until the next call of
    // the same function.
    NeighbourIndex::Hits nucleicNear(int i) const;
    NeighbourIndex::Hits proteinNear(int i) const;

private:
    const Structure* structure_ = nullptr;
    AtomPositions at_;
    std::unique_ptr<NeighbourIndex> nucleic_;
    std::unique_ptr<NeighbourIndex> protein_;
};

}  // namespace varnelix
