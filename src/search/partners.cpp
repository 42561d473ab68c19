/*
 * Answers queries about a protein atom by passing its position and model to one of two separate
 * indexes.
 */
#include "search/partners.hpp"

namespace varnelix {

PartnerSearch::PartnerSearch(IndexFactory makeIndex)
    : nucleic_(makeIndex()), protein_(makeIndex()) {}

void PartnerSearch::indexNucleic(const Structure& s, float cutoff, const std::vector<char>& flags) {
    // Kept by pointer for the queries, which must follow an index call.
    structure_ = &s;
    nucleic_->build(s.nucleic, cutoff, flags);
}

void PartnerSearch::indexProtein(const Structure& s, float cutoff, const std::vector<char>& flags) {
    structure_ = &s;
    protein_->build(s.protein, cutoff, flags);
}

NeighbourIndex::Hits PartnerSearch::nucleicNear(int i) const {
    const AtomTable& p = structure_->protein;
    return nucleic_->within(p.pos[i], p.model[i]);
}

// An indexed atom i is among its own hits.
NeighbourIndex::Hits PartnerSearch::proteinNear(int i) const {
    const AtomTable& p = structure_->protein;
    return protein_->within(p.pos[i], p.model[i]);
}

}  // namespace varnelix
