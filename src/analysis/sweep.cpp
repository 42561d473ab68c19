#include "analysis/analysis.hpp"

#include "analysis/protonation.hpp"
#include "donors/protein_groups.hpp"

namespace varnelix {

void Analysis::prepare() {
    modelling.cutoffs = {settings.maxHydrogenAcceptor, settings.minAngle};
    modelling.allDonors = settings.allDonors;
    modelling.version10 = settings.version10Records;
    modelling.chemist = settings.chemistHydrogens;
    modelling.lists.nucleicHydroxyls = settings.allDonors;
    modelling.lists.hydrogenSource = settings.inputHydrogens;
    inputHydrogens.prepare(structure, settings.inputHydrogens);
    search.prepare(structure, settings.maxDonorAcceptor, proteinPass(), settings.allDonors, settings.version10Records);
}

namespace {

// The nucleic-acid donors near protein atom i, modelled against it as their
// acceptor: only when it can accept (version 1.0 took any atom for the
// bases), the hydroxyls only with --all-donors.
void modelNucleicDonorsNear(Analysis& a, int i) {
    if (a.nearDonors.donors.empty()) return;
    const bool accepts = isProteinAcceptor(a.structure, i);
    const bool bases = accepts || a.settings.version10Records;
    const bool hydroxyls = accepts && a.settings.allDonors;
    DonorModelling& m = a.modelling;
    for (const NearDonors::Donor& d : a.nearDonors.donors) {
        // A donor whose hydrogens the file gives bonds through them instead.
        if (d.group && bases) {
            if (!bondNucleicInputHydrogens(m, a.inputHydrogens, d.group->geometry, false, d.atom, i, d.dist))
                modelNucleicDonor(m, *d.group, d.atom, i, d.dist);
        } else if (d.hydroxyl && hydroxyls) {
            if (!bondNucleicInputHydrogens(m, a.inputHydrogens, d.hydroxyl->geometry, true, d.atom, i, d.dist))
                modelNucleicHydroxyl(m, *d.hydroxyl, d.atom, i, d.dist);
        }
    }
}

}  // namespace

void sweep(Analysis& a) {
    const AtomTable& p = a.structure.protein;
    // Acceptor atoms are offered to the nucleic-acid donors whatever -PP
    // says; version 1.0 offered them only without it.
    const bool handOffs = !a.settings.version10Records || !a.settings.proteinProtein;
    for (int i = 0; i < p.count; ++i) {
        const ProteinRole role =
            proteinRoleOf(p.resName[i], p.atom[i], a.structure.modifiedNames[p.modified[i]]);
        if (!role.group && !(role.handOff && handOffs)) continue;
        const int candidates = a.findPartners(i);
        modelNucleicDonorsNear(a, i);
        if (role.group && candidates > 0 &&
            !bondProteinInputHydrogens(a.modelling, a.inputHydrogens, *role.group, i, a.candidates))
            modelProteinGroup(a.modelling, *role.group, i, a.candidates);
    }
    // Versions 1.0 and 1.1 kept both ring hydrogens and both acceptors.
    if (a.settings.chemistHydrogens) chooseHistidineStates(a.structure, a.inputHydrogens, a.modelling.lists);
}

}  // namespace varnelix
