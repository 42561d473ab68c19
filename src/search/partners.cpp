#include "search/partners.hpp"

#include "donors/nucleic_groups.hpp"

namespace varnelix {

bool isNucleicPartner(Name3 atom) {
    return atom.c[0] != 'C' && atom.c[0] != 'H' && !(atom == Name3("P  "));
}

bool isProteinAcceptor(Name3 atom, Name3 residue) {
    return atom.c[0] == 'O' || atom.c[0] == 'S' || atom == Name3("ND1") ||
           (atom == Name3("NE2") && residue == Name3("HIS"));
}

PartnerSearch::PartnerSearch(IndexFactory makeIndex)
    : eligible_(zeroedArray<bool>(kMaxAtoms)), nucleic_(makeIndex()), protein_(makeIndex()) {}

void PartnerSearch::prepare(const Structure& s, float cutoff, bool proteinPass) {
    structure_ = &s;
    proteinPass_ = proteinPass;
    const AtomTable& n = s.nucleic;
    for (int j = 0; j < n.count; ++j) eligible_[j] = isNucleicPartner(n.atom[j]);
    nucleic_->build(n, cutoff, eligible_.get());
    if (proteinPass) {
        const AtomTable& p = s.protein;
        for (int k = 0; k < p.count; ++k) eligible_[k] = isProteinAcceptor(p.atom[k], p.resName[k]);
        protein_->build(p, cutoff, eligible_.get());
    }
}

int PartnerSearch::find(int i, DonorModelling& m, Candidates& c) const {
    const AtomTable& n = structure_->nucleic;
    const AtomTable& p = structure_->protein;
    const Vec3 at = p.pos[i];
    c.count = 0;

    const NeighbourIndex::Hits near = nucleic_->within(at);
    for (int h = 0; h < near.count; ++h) {
        const int j = near.hit[h].atom;
        const float d = near.hit[h].dist;
        if (const NucleicGroup* g = nucleicGroupOf(n.atom[j], n.resName[j])) {
            modelNucleicDonor(m, *g, j, i, d);
        } else {
            c.add(d, j, Table::kNucleic);
        }
    }
    if (proteinPass_) {
        const NeighbourIndex::Hits other = protein_->within(at);
        for (int h = 0; h < other.count; ++h) {
            const int k = other.hit[h].atom;
            if (p.chain[k] != p.chain[i]) c.add(other.hit[h].dist, k, Table::kProtein);
        }
    }
    c.nearestToFront();
    return c.count;
}

}  // namespace varnelix
