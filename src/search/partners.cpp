#include "search/partners.hpp"


namespace varnelix {

bool isNucleicPartner(Name3 atom) {
    return atom.c[0] != 'C' && atom.c[0] != 'H' && !(atom == Name3("P  "));
}

bool nucleicAtomCanBond(const Structure& s, int j) {
    const AtomTable& n = s.nucleic;
    return isNucleicPartner(n.atom[j]) &&
           (!isGlycosidicNitrogen(n.atom[j], n.resName[j]) || nucleicDonorGroupOf(s, j, false) != nullptr);
}

namespace {

// The acceptor rule's rows for the variants of simulation packages.
struct AcceptorVariant {
    Name3 atom;
    std::string_view variant;
    bool accepts;
};
constexpr AcceptorVariant kAcceptorVariants[] = {
    {"ND1", "HID", false}, {"ND1", "HSD", false}, {"NE2", "HIE", false}, {"NE2", "HSE", false},
    {"ND1", "HIP", false}, {"ND1", "HSP", false}, {"NE2", "HIP", false}, {"NE2", "HSP", false},
};

}  // namespace

bool isProteinAcceptor(const Structure& s, int i) {
    const AtomTable& p = s.protein;
    return isProteinAcceptor(p.atom[i], p.resName[i], s.modifiedNames[p.modified[i]]);
}

bool isProteinAcceptor(Name3 atom, Name3 residue, std::string_view variant) {
    if (!variant.empty()) {
        for (const AcceptorVariant& v : kAcceptorVariants)
            if (v.atom == atom && v.variant == variant) return v.accepts;
    }
    // ND1 stands in histidine alone among the residues read.
    return atom.c[0] == 'O' || atom.c[0] == 'S' || atom == Name3("ND1") ||
           (atom == Name3("NE2") && residue == Name3("HIS"));
}

PartnerSearch::PartnerSearch(IndexFactory makeIndex)
    : nucleic_(makeIndex()), protein_(makeIndex()) {}

void PartnerSearch::prepare(const Structure& s, float cutoff, bool proteinPass, bool hydroxyls, bool version10) {
    structure_ = &s;
    proteinPass_ = proteinPass;
    hydroxyls_ = hydroxyls;
    version10_ = version10;
    const AtomTable& n = s.nucleic;
    eligible_.resize(static_cast<std::size_t>(n.count));
    for (std::size_t j = 0; j < eligible_.size(); ++j)
        eligible_[j] = version10 ? isNucleicPartner(n.atom[j]) : nucleicAtomCanBond(s, static_cast<int>(j));
    nucleic_->build(n, cutoff, eligible_);
    if (proteinPass) {
        const AtomTable& p = s.protein;
        eligible_.resize(static_cast<std::size_t>(p.count));
        for (std::size_t k = 0; k < eligible_.size(); ++k) eligible_[k] = isProteinAcceptor(s, static_cast<int>(k));
        protein_->build(p, cutoff, eligible_);
    }
}

int PartnerSearch::find(int i, Candidates& c, NearDonors& donors) const {
    const AtomTable& n = structure_->nucleic;
    const AtomTable& p = structure_->protein;
    const Vec3 at = p.pos[i];
    const int model = p.model[i];
    c.count = 0;
    donors.donors.clear();
    const NeighbourIndex::Hits near = nucleic_->within(at, model);
    for (int h = 0; h < near.count; ++h) {
        const int j = near.hit[h].atom;
        const float d = near.hit[h].dist;
        if (const NucleicGroup* g = nucleicDonorGroupOf(*structure_, j, version10_)) {
            donors.donors.push_back({j, d, g, nullptr});
            continue;
        }
        // A hydroxyl's oxygen donates and stays a candidate acceptor.
        if (hydroxyls_) {
            if (const NucleicHydroxyl* g = nucleicHydroxylOf(n, j)) donors.donors.push_back({j, d, nullptr, g});
        }
        c.add(d, j, Table::kNucleic);
    }
    if (proteinPass_) {
        const NeighbourIndex::Hits other = protein_->within(at, model);
        for (int h = 0; h < other.count; ++h) {
            const int k = other.hit[h].atom;
            if (p.chainIndex[k] != p.chainIndex[i]) c.add(other.hit[h].dist, k, Table::kProtein);
        }
    }
    c.nearestToFront();
    return c.count;
}

}  // namespace varnelix
