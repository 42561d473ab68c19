/*
 * Lists atom pairs closer than a clash distance: protein against nucleic acid and, on request,
 * donor against acceptor of two protein chains. A neighbour index is built over each partner
 * table, then one pass over the protein atoms queries it and files each neighbour under a kind by
 * distance and role. Roles are looked up by an atom's place in its table, so `roles` must belong
 * to the tables of the same structure.
 */
#include "analysis/clashes.hpp"

#include <algorithm>

namespace varnelix {

namespace {

// A blank location goes with any other: 'A' and 'B' are apart, 'A' and ' ' are not.
bool apartInLocation(char a, char b) { return a != ' ' && b != ' ' && a != b; }

bool donates(const AtomRole& r) { return r.donor != DonorGroup::kNone; }

// Whether one of the two atoms donates and the other accepts.
bool donorAndAcceptor(const AtomRole& a, const AtomRole& b) {
    return (donates(a) && b.acceptor) || (a.acceptor && donates(b));
}

}  // namespace

void ClashSearch::find(const Structure& s, const AtomRoles& roles, bool proteinChains, std::vector<Clash>& clashes) {
    clashes.clear();
    const AtomTable& p = s.protein;
    const AtomTable& n = s.nucleic;
    if (p.count < 1) return;
    // The wider of the two distances reaches every pair; each pair is then
    // held to its own.
    const float reach = std::max(kClashDonorAcceptor, kClashHeavyAtoms);
    if (n.count > 0) {
        // The index is made once and kept, but built anew on each call, because its answers come
        // from the table it was last built on.
        if (!nucleic_) nucleic_ = makeIndex_();
        eligible_.assign(static_cast<std::size_t>(n.count), 1);
        nucleic_->build(n, reach, eligible_);
    }
    if (proteinChains) {
        if (!protein_) protein_ = makeIndex_();
        // Only a donor or an acceptor of the protein clashes with another chain.
        eligible_.assign(static_cast<std::size_t>(p.count), 0);
        for (int i = 0; i < p.count; ++i) {
            const AtomRole& r = roles.protein[static_cast<std::size_t>(i)];
            eligible_[static_cast<std::size_t>(i)] = donates(r) || r.acceptor;
        }
        protein_->build(p, reach, eligible_);
    }
    for (int i = 0; i < p.count; ++i) {
        const std::size_t pi = static_cast<std::size_t>(i);
        const AtomRole& role = roles.protein[pi];
        if (n.count > 0) {
            const NeighbourIndex::Hits near = nucleic_->within(p.pos[pi], p.model[pi]);
            for (int h = 0; h < near.count; ++h) {
                const int j = near.hit[h].atom;
                const float d = near.hit[h].dist;
                const std::size_t nj = static_cast<std::size_t>(j);
                if (apartInLocation(p.altLoc[pi], n.altLoc[nj])) continue;
                // The order of the tests matters: a donor near an acceptor takes that kind even
                // when it is also within kClashHeavyAtoms. A pair that fails here, by role or by
                // distance, can still clash as two heavy atoms.
                if (d < kClashDonorAcceptor && donorAndAcceptor(role, roles.nucleic[nj]))
                    clashes.push_back({i, Table::kNucleic, j, d, ClashKind::kDonorAcceptor});
                else if (d < kClashHeavyAtoms)
                    clashes.push_back({i, Table::kNucleic, j, d, ClashKind::kHeavyAtoms});
            }
        }
        // An atom that neither donates nor accepts can satisfy no pair below, so its query is
        // spared.
        if (proteinChains && (donates(role) || role.acceptor)) {
            const NeighbourIndex::Hits near = protein_->within(p.pos[pi], p.model[pi]);
            for (int h = 0; h < near.count; ++h) {
                const int k = near.hit[h].atom;
                const std::size_t pk = static_cast<std::size_t>(k);
                // Each pair once, from its earlier atom.
                if (k <= i || p.chainIndex[pk] == p.chainIndex[pi] || apartInLocation(p.altLoc[pi], p.altLoc[pk]))
                    continue;
                // Between protein chains there is no second kind: two near atoms that are not
                // donor and acceptor go unlisted.
                if (near.hit[h].dist < kClashDonorAcceptor && donorAndAcceptor(role, roles.protein[pk]))
                    clashes.push_back({i, Table::kProtein, k, near.hit[h].dist, ClashKind::kDonorAcceptor});
            }
        }
    }
    std::sort(clashes.begin(), clashes.end(), clashBefore);
}

}  // namespace varnelix
