#pragma once
// The partners of one protein atom: the acceptors near it become the
// candidates of its donor group, and the nucleic-acid donors near it get
// their hydrogens modelled against it as acceptor (with --all-donors the
// sugar hydroxyls too, when the atom can accept).
#include "donors/donor_modelling.hpp"
#include "search/neighbour_search.hpp"

namespace varnelix {

// Atoms of the nucleic acid that can stand as acceptors or donors at all,
// by their names alone.
bool isNucleicPartner(Name3 atom);
// Protein atoms that can accept a hydrogen bond: oxygens, sulphurs and the
// ring nitrogens of histidine. The one rule for the protein acceptors of
// other chains, the partners of the nucleic-acid amino and imino groups and
// those of the hydroxyls.
bool isProteinAcceptor(Name3 atom, Name3 residue);

class PartnerSearch {
public:
    explicit PartnerSearch(IndexFactory makeIndex = makeGridIndex);

    // Indexes the tables; once after reading. With `proteinPass`, protein
    // acceptors of other chains are candidates too; with `version10`, the
    // rules of version 1.0 decide which atoms are partners.
    void prepare(const Structure& s, float cutoff, bool proteinPass, bool version10 = false);

    // Fills `acceptors` with the candidate acceptors of protein atom i (the
    // ten nearest, the nearest first) and models every nucleic-acid donor
    // within reach against i when i can accept (with the rules of version
    // 1.0, the amino and imino groups whatever i is). Partners come from the
    // atom's own model only. Returns the number of candidates.
    int find(int i, DonorModelling& m, Candidates& acceptors) const;

private:
    const Structure* structure_ = nullptr;
    bool proteinPass_ = false;
    bool version10_ = false;
    std::vector<char> eligible_;  // per atom, while an index is built
    std::unique_ptr<NeighbourIndex> nucleic_;
    std::unique_ptr<NeighbourIndex> protein_;
};

}  // namespace varnelix
