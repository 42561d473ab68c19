#include "analysis/analysis.hpp"

#include "donors/protein_groups.hpp"

namespace varnelix {

void Analysis::prepare() {
    modelling.cutoffs = {settings.maxHydrogenAcceptor, settings.minAngle};
    search.prepare(structure, settings.maxDonorAcceptor, proteinPass());
}

void sweep(Analysis& a) {
    const AtomTable& p = a.structure.protein;
    // With protein acceptors of other chains in play, acceptor atoms are not
    // offered to the nucleic-acid donors.
    const bool handOffs = !a.settings.proteinProtein;
    for (int i = 0; i < p.count; ++i) {
        const ProteinRole role = proteinRoleOf(p.resName[i], p.atom[i]);
        if (role.group) {
            if (a.findPartners(i) > 0) modelProteinGroup(a.modelling, *role.group, i, a.candidates);
        } else if (role.handOff && handOffs) {
            a.findPartners(i);
        }
    }
}

}  // namespace varnelix
