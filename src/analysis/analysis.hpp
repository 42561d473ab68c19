#pragma once
// The analysis of one structure: every protein atom is visited once, in
// table order; donor atoms get their hydrogens modelled and scored against
// their candidate acceptors, acceptor atoms are offered to the nucleic-acid
// donors near them. Fills the result lists.
#include <vector>

#include "analysis/network.hpp"
#include "chemistry/residues.hpp"
#include "donors/input_hydrogens.hpp"
#include "donors/nucleic_groups.hpp"
#include "search/partners.hpp"
#include "structure/settings.hpp"

namespace varnelix {

// The nucleic-acid donors within reach of a protein atom, in table order:
// the amino and imino groups of the bases and, when asked for, the sugar
// hydroxyls. The storage is kept from one atom to the next.
struct NearDonors {
    struct Donor {
        int atom;
        float dist;
        const NucleicGroup* group;        // a base's amino or imino group
        const NucleicHydroxyl* hydroxyl;  // or a sugar hydroxyl
    };
    std::vector<Donor> donors;
};

// Everything the sweep reads and writes, allocated once for the run.
struct Analysis {
    Analysis(const Structure& s, const Settings& set, ResultLists& lists, Warnings& warnings,
             IndexFactory makeIndex = makeGridIndex)
        : structure(s), settings(set), search(makeIndex), modelling(s, lists, warnings) {}

    // Looks up what every atom does, indexes the atoms that can take part
    // for the search and takes the cut-offs and the donor set from the
    // settings; called once after reading. The sweep then reads the atoms
    // at `at` (the tables' own positions, or the flip examination's turned
    // copy of the protein's).
    void prepare(AtomPositions at);
    void prepare() { prepare(positionsOf(structure)); }
    bool proteinPass() const { return settings.proteinProtein && structure.chainCount > 1; }
    // The partners of protein atom i: its candidate acceptors (the ten
    // nearest, the nearest first; protein atoms of other chains with -PP)
    // land in `candidates`, the nucleic-acid donors near it in
    // `nearDonors`. Returns the number of candidates.
    int findPartners(int i);

    const Structure& structure;
    const Settings& settings;
    AtomRoles roles;                // of both tables, from the residue dictionary
    std::vector<char> indexed;      // per atom of the table being indexed
    PartnerSearch search;
    DonorModelling modelling;
    InputHydrogens inputHydrogens;  // the file's, given to their donors (--hydrogens input)
    Candidates candidates;  // of the current protein atom
    NearDonors nearDonors;  // of the current protein atom
    HydrogenNetwork network;  // where each modelled hydrogen stands, after the sweep
};

// Every protein atom, or with `only` the atoms it lists (ascending).
void sweep(Analysis& a, const std::vector<int>* only = nullptr);

}  // namespace varnelix
