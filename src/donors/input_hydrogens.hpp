#pragma once
// Donors whose hydrogens the file gives (--hydrogens input). Each hydrogen
// the reader kept is given to the nearest heavy atom of its own residue
// (model, chain, number, insertion code, alternate location or the blank
// one), so that any naming (PDB, AMBER, CHARMM, deuterium) serves. A donor
// that has some bonds through them as they stand, one record per hydrogen
// and acceptor that passes the cut-offs, and is not modelled.
#include <vector>

#include "donors/donor_modelling.hpp"

namespace varnelix {

// A hydrogen farther than this from every heavy atom of its residue belongs
// to none (bonds to N, O and S are 0.96 to 1.34 A).
inline constexpr float kHydrogenReach = 1.3f;

class InputHydrogens {
public:
    // Gives every hydrogen of s.hydrogens to its heavy atom, the atoms at
    // `at`; with `use` false holds none and allocates nothing.
    void prepare(const Structure& s, AtomPositions at, bool use);
    bool active() const { return active_; }

    struct Range {
        const int* first;
        const int* last;
        bool empty() const { return first == last; }
    };
    // The file's hydrogens on atom i of table t, as indexes into the
    // structure's hydrogen table, in file order.
    Range on(Table t, int i) const;
    // Whether the file gives hydrogens to any atom of atom i's residue. A
    // donor of such a residue that has none of its own carries none (the
    // other nitrogen of a neutral histidine): it is not modelled either.
    bool residueHasHydrogens(Table t, int i) const;

private:
    bool active_ = false;
    std::vector<int> first_[2];   // per atom of each table and one past the last, into order_
    std::vector<int> order_[2];   // hydrogens grouped by their heavy atom, in file order
    std::vector<char> residue_[2];  // per atom: its residue has hydrogens of the file
};

// Whether protein atom i carries hydrogens of the file in this run: false
// for every atom without --hydrogens input. A histidine nitrogen that
// carries none in a residue that has some is unprotonated.
bool carriesFileHydrogens(const InputHydrogens& h, int proteinAtom);

struct ProteinGroup;

// Protein donor i of group g against its candidates. True when the file
// decides its hydrogens (it has some, or its residue has some and it has
// none), so that it is not modelled.
bool bondProteinInputHydrogens(DonorModelling& m, const InputHydrogens& h, const ProteinGroup& g, int i,
                               const Candidates& c);
// Nucleic-acid donor j (its group's `geometry`; a hydroxyl is `rotatable`)
// against protein atom i at donor-acceptor distance d. True as above.
bool bondNucleicInputHydrogens(DonorModelling& m, const InputHydrogens& h, const GroupGeometry& geometry,
                               bool rotatable, int j, int i, float d);

}  // namespace varnelix
