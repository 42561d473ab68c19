#pragma once
// The partners of one protein atom: the acceptors near it, which become the
// candidates of its donor group, and the nucleic-acid donors near it, which
// the sweep may model against it as their acceptor. The search only finds
// atoms; what is modelled is the sweep's to decide.
#include <vector>

#include "donors/nucleic_groups.hpp"
#include "search/neighbour_search.hpp"

namespace varnelix {

// Atoms of the nucleic acid that can stand as acceptors or donors at all,
// by their names alone.
bool isNucleicPartner(Name3 atom);
// Nucleic-acid atom j as a partner of a protein atom by the current rules:
// an acceptor or a donor of the bases; a glycosidic nitrogen is neither.
bool nucleicAtomCanBond(const Structure& s, int j);
// Protein atoms that can accept a hydrogen bond: oxygens, sulphurs and the
// ring nitrogens of histidine. The one rule for the protein acceptors of
// other chains, the partners of the nucleic-acid amino and imino groups and
// those of the hydroxyls.
// `variant`, the file's name of a residue read as `residue` (HID for HIS),
// takes its own rows first: a histidine nitrogen that carries the hydrogen
// accepts nothing.
bool isProteinAcceptor(Name3 atom, Name3 residue, std::string_view variant = {});
// Protein atom i as its residue's variant makes it.
bool isProteinAcceptor(const Structure& s, int i);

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

class PartnerSearch {
public:
    explicit PartnerSearch(IndexFactory makeIndex = makeGridIndex);

    // Indexes the tables; once after reading. With `proteinPass`, protein
    // acceptors of other chains are candidates too; with `hydroxyls`, the
    // sugar hydroxyls are donors as well; with `version10`, the rules of
    // version 1.0 decide which atoms are partners.
    void prepare(const Structure& s, float cutoff, bool proteinPass, bool hydroxyls = false, bool version10 = false);

    // Fills `acceptors` with the candidate acceptors of protein atom i (the
    // ten nearest, the nearest first) and `donors` with the nucleic-acid
    // donors within reach. Partners come from the atom's own model only.
    // Returns the number of candidates.
    int find(int i, Candidates& acceptors, NearDonors& donors) const;

private:
    const Structure* structure_ = nullptr;
    bool proteinPass_ = false;
    bool hydroxyls_ = false;
    bool version10_ = false;
    std::vector<char> eligible_;  // per atom, while an index is built
    std::unique_ptr<NeighbourIndex> nucleic_;
    std::unique_ptr<NeighbourIndex> protein_;
};

}  // namespace varnelix
