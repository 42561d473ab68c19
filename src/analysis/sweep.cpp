#include "analysis/analysis.hpp"

#include "donors/protein_groups.hpp"

namespace varnelix {

void Analysis::prepare() {
    modelling.cutoffs = {settings.maxHydrogenAcceptor, settings.minAngle};
    modelling.allDonors = settings.allDonors;
    modelling.version10 = settings.version10Records;
    modelling.lists.nucleicHydroxyls = settings.allDonors;
    search.prepare(structure, settings.maxDonorAcceptor, proteinPass(), settings.version10Records);
}

void sweep(Analysis& a) {
    const AtomTable& p = a.structure.protein;
    // Acceptor atoms are offered to the nucleic-acid donors whatever -PP
    // says; version 1.0 offered them only without it.
    const bool handOffs = !a.settings.version10Records || !a.settings.proteinProtein;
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
