#pragma once
// The partners of one protein atom: the acceptors near it become the
// candidates of its donor group, and the nucleic-acid donors near it get
// their hydrogens modelled against it as acceptor.
#include "donors/donor_modelling.hpp"
#include "search/neighbour_search.hpp"

namespace varnelix {

// Atoms of the nucleic acid that can stand as acceptors or donors at all.
bool isNucleicPartner(Name3 atom);
// Protein atoms that accept from a donor of another protein chain.
bool isProteinAcceptor(Name3 atom, Name3 residue);

class PartnerSearch {
public:
    explicit PartnerSearch(IndexFactory makeIndex = makeGridIndex);

    // Indexes the tables; once after reading. With `proteinPass`, protein
    // acceptors of other chains are candidates too.
    void prepare(const Structure& s, float cutoff, bool proteinPass);

    // Fills `acceptors` with the candidate acceptors of protein atom i (the
    // ten nearest, the nearest first) and models every nucleic-acid donor
    // within reach against i. Returns the number of candidates.
    int find(int i, DonorModelling& m, Candidates& acceptors) const;

private:
    const Structure* structure_ = nullptr;
    bool proteinPass_ = false;
    ZeroedArray<bool> eligible_;  // per atom, while an index is built
    std::unique_ptr<NeighbourIndex> nucleic_;
    std::unique_ptr<NeighbourIndex> protein_;
};

}  // namespace varnelix
