#include "analysis/analysis.hpp"

#include "analysis/protonation.hpp"
#include "donors/protein_groups.hpp"

namespace varnelix {

void Analysis::prepare(AtomPositions at) {
    modelling.at = at;
    modelling.cutoffs = {settings.maxHydrogenAcceptor, settings.minAngle};
    modelling.allDonors = settings.allDonors;
    const Rules rules = settings.rules();
    modelling.rules = rules;
    modelling.lists.nucleicHydroxyls = settings.allDonors;
    modelling.lists.hydrogenSource = settings.inputHydrogens;
    inputHydrogens.prepare(structure, at, settings.inputHydrogens);
    modelling.scanned.clear();
    if (rules.hydrogenNetwork) modelling.nucleicScanned.assign(static_cast<std::size_t>(structure.nucleic.count) * 2, -1);
    roles.assign(structure, rules.modifiedKeepChemistry);
    indexed.resize(roles.nucleic.size());
    for (std::size_t j = 0; j < indexed.size(); ++j) {
        const AtomRole& r = roles.nucleic[j];
        indexed[j] = r.acceptor || r.donor != DonorGroup::kNone || (rules.glycosidicNitrogensAccept && r.glycosidic);
    }
    search.indexNucleic(structure, at, settings.maxDonorAcceptor, indexed);
    if (proteinPass()) {
        indexed.resize(roles.protein.size());
        for (std::size_t k = 0; k < indexed.size(); ++k) indexed[k] = roles.protein[k].acceptor;
        search.indexProtein(structure, at, settings.maxDonorAcceptor, indexed);
    }
}

int Analysis::findPartners(int i) {
    const AtomTable& p = structure.protein;
    Candidates& c = candidates;
    c.count = 0;
    nearDonors.donors.clear();
    const NeighbourIndex::Hits near = search.nucleicNear(i);
    for (int h = 0; h < near.count; ++h) {
        const int j = near.hit[h].atom;
        const float d = near.hit[h].dist;
        const DonorGroup donor = roles.nucleic[static_cast<std::size_t>(j)].donor;
        if (isBaseGroup(donor)) {
            nearDonors.donors.push_back({j, d, nucleicGroup(donor), nullptr});
            continue;
        }
        // A hydroxyl's oxygen donates and stays a candidate acceptor.
        if (settings.allDonors && isHydroxylGroup(donor)) {
            if (const NucleicHydroxyl* g = nucleicHydroxylOf(structure.nucleic, j, donor))
                nearDonors.donors.push_back({j, d, nullptr, g});
        }
        c.add(d, j, Table::kNucleic);
    }
    if (proteinPass()) {
        // With -PP, the acceptors of the other chains.
        const NeighbourIndex::Hits other = search.proteinNear(i);
        for (int h = 0; h < other.count; ++h) {
            const int k = other.hit[h].atom;
            if (p.chainIndex[k] != p.chainIndex[i]) c.add(other.hit[h].dist, k, Table::kProtein);
        }
    }
    c.nearestToFront();
    return c.count;
}

namespace {

// The nucleic-acid donors near protein atom i, modelled against it as their
// acceptor: the bases when it can accept (or always, where they donate to any
// atom), the hydroxyls only when it can accept and with --all-donors.
void modelNucleicDonorsNear(Analysis& a, int i) {
    if (a.nearDonors.donors.empty()) return;
    const bool accepts = a.roles.protein[static_cast<std::size_t>(i)].acceptor;
    const bool bases = accepts || a.modelling.rules.basesDonateToAnyAtom;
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

void sweep(Analysis& a, const std::vector<int>* only) {
    const AtomTable& p = a.structure.protein;
    const Rules& rules = a.modelling.rules;
    // Acceptor atoms are offered to the nucleic-acid donors without -PP, and
    // with it by the rule that keeps them.
    const bool handOffs = rules.proteinProteinKeepsHandOffs || !a.settings.proteinProtein;
    const int visits = only ? static_cast<int>(only->size()) : p.count;
    for (int v = 0; v < visits; ++v) {
        const int i = only ? (*only)[static_cast<std::size_t>(v)] : v;
        const ProteinRole role = proteinRoleOf(a.roles.protein[static_cast<std::size_t>(i)]);
        if (!role.group && !(role.handOff && handOffs)) continue;
        const int candidates = a.findPartners(i);
        modelNucleicDonorsNear(a, i);
        if (role.group && candidates > 0 &&
            !bondProteinInputHydrogens(a.modelling, a.inputHydrogens, *role.group, i, a.candidates))
            modelProteinGroup(a.modelling, *role.group, i, a.candidates);
    }
    // One state per histidine; without the rule both ring nitrogens keep
    // their hydrogens and both accept.
    if (rules.oneHistidineState)
        chooseHistidineStates(a.structure, a.inputHydrogens, rules.histidineWithoutRingHydrogens, a.modelling.lists,
                              rules.choicesByStrength);
    if (rules.hydrogenNetwork)
        a.network.decide(a.structure, a.modelling.at, a.modelling.scanned, a.modelling.cutoffs, a.modelling.lists);
}

}  // namespace varnelix
