#pragma once
// The analysis of one structure: every protein atom is visited once, in
// table order; donor atoms get their hydrogens modelled and scored against
// their candidate acceptors, acceptor atoms are offered to the nucleic-acid
// donors near them. Fills the result lists.
#include "donors/input_hydrogens.hpp"
#include "search/partners.hpp"
#include "structure/settings.hpp"

namespace varnelix {

// Everything the sweep reads and writes, allocated once for the run.
struct Analysis {
    Analysis(const Structure& s, const Settings& set, ResultLists& lists, Warnings& warnings,
             IndexFactory makeIndex = makeGridIndex)
        : structure(s), settings(set), search(makeIndex), modelling(s, lists, warnings) {}

    // Indexes the tables for the search and takes the cut-offs and the donor
    // set from the settings; called once after reading.
    void prepare();
    bool proteinPass() const { return settings.proteinProtein && structure.chainCount > 1; }
    // The partners of protein atom i; its candidates land in `candidates`,
    // the nucleic-acid donors near it in `nearDonors`.
    int findPartners(int i) { return search.find(i, candidates, nearDonors); }

    const Structure& structure;
    const Settings& settings;
    PartnerSearch search;
    DonorModelling modelling;
    InputHydrogens inputHydrogens;  // the file's, given to their donors (--hydrogens input)
    Candidates candidates;  // of the current protein atom
    NearDonors nearDonors;  // of the current protein atom
};

void sweep(Analysis& a);

}  // namespace varnelix
