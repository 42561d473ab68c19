/*
 * Keeps one neighbour index per atom table and answers queries centred on a protein atom from
 * either, so a table must be indexed before it is searched.
 */
#include "search/partners.hpp"

namespace varnelix {

PartnerSearch::PartnerSearch(IndexFactory makeIndex)
    : nucleic_(makeIndex()), protein_(makeIndex()) {}

void PartnerSearch::indexNucleic(const Structure& s, AtomPositions at, float cutoff, const std::vector<char>& flags) {
    structure_ = &s;
    // Shared by both indexes: the latest call, for whichever table, sets the centres of all later
    // queries.
    at_ = at;
    nucleic_->build(s.nucleic, at.nucleic, cutoff, flags);
}

void PartnerSearch::indexProtein(const Structure& s, AtomPositions at, float cutoff, const std::vector<char>& flags) {
    structure_ = &s;
    at_ = at;
    protein_->build(s.protein, at.protein, cutoff, flags);
}

NeighbourIndex::Hits PartnerSearch::nucleicNear(int i) const {
    const AtomTable& p = structure_->protein;
    return nucleic_->within(at_.protein[i], p.model[i]);
}

NeighbourIndex::Hits PartnerSearch::proteinNear(int i) const {
    const AtomTable& p = structure_->protein;
    return protein_->within(at_.protein[i], p.model[i]);
}

}  // namespace varnelix
