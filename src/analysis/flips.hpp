#pragma once
// Amide and ring flips. X-ray density rarely tells an asparagine's OD1 from
// its ND2, a glutamine's OE1 from its NE2 or the two ends of a histidine
// ring, so each such residue near the nucleic acid is also analysed turned
// 180 degrees about the bond to its end group, and the two orientations are
// compared by their bonds and their like-atom contacts (two donors or two
// acceptors face to face).
#include <memory>
#include <vector>

#include "search/neighbour_search.hpp"
#include "structure/results.hpp"

namespace varnelix {

// Whether the turned orientation is the better: more bonds, or a like-atom
// contact fewer without a bond fewer.
inline bool turnedIsBetter(int bondsDeposited, int likeDeposited, int bondsTurned, int likeTurned) {
    return bondsTurned > bondsDeposited || (likeTurned < likeDeposited && bondsTurned >= bondsDeposited);
}
// The same by the summed strength of the bonds in place of their number.
inline bool turnedIsStronger(float strengthDeposited, int likeDeposited, float strengthTurned, int likeTurned) {
    return strengthTurned > strengthDeposited || (likeTurned < likeDeposited && strengthTurned >= strengthDeposited);
}

// The examination of one analysis: which residues, the atoms each turns and
// their turned positions, and the counts of both orientations. The turned
// orientation is a copy of the protein's positions that the examination
// holds: the tables stay as read, unless applyTo() turns the candidates in
// them. Its storage is kept from one model to the next.
class FlipExamination {
public:
    explicit FlipExamination(IndexFactory makeIndex = makeGridIndex) : makeIndex_(makeIndex) {}

    // Finds the Asn, Gln and His residues with a side-chain atom within
    // 4.0 A of the nucleic acid of their model and computes their turned
    // positions; false when there are none (nothing else is then done).
    bool find(const Structure& s);
    // The positions with every examined residue turned: the tables' own,
    // but the protein's a copy of them held here; valid until the next call
    // or dropTurnedPositions().
    AtomPositions turnedPositions(const Structure& s);
    // Gives the copy's storage back once the turned counts are read: the
    // run's peak comes after the examination, and reuses it.
    void dropTurnedPositions() { std::vector<Vec3>().swap(turnedProtein_); }
    // Counts the bonds and like-atom contacts of every residue examined in
    // the records of one orientation, its atoms at `at`.
    void count(const Structure& s, AtomPositions at, const ResultLists& lists, bool turned);
    // The protein atoms whose visit by the sweep can make or change a record
    // that count() reads: those within `reach` of an examined residue's
    // nitrogens and oxygens, at `at`, ascending.
    void neighbourhood(const Structure& s, AtomPositions at, float reach, std::vector<int>& out);
    // Decides the verdicts from the counts (`byStrength`: the summed strength
    // of the bonds in place of their number); returns the number of candidates.
    int decide(bool byStrength = false);
    // The one change to the tables (--flips apply): the candidates' atoms
    // take their turned positions.
    void applyTo(Structure& s) const;
    int examined() const { return static_cast<int>(residues_.size()); }
    // The rows, in table order; `applied`: the candidates were analysed turned.
    void rows(const Structure& s, bool applied, std::vector<FlipRow>& out) const;

private:
    struct Residue {
        int first = 0;                 // its first atom in the protein table
        int nitrogenOxygen = 0, nitrogenOxygenEnd = 0;  // into atoms_: its amide or ring N and O atoms
        int turned = 0, turnedEnd = 0;  // into turned_
        int bonds[2] = {0, 0}, like[2] = {0, 0};  // deposited, turned
        float strength[2] = {0.0f, 0.0f};
        bool flip = false;
    };
    struct TurnedAtom {
        int atom;
        Vec3 turned;
    };
    IndexFactory makeIndex_;
    std::unique_ptr<NeighbourIndex> nucleic_;  // every nucleic-acid atom, within 4.0 A
    std::unique_ptr<NeighbourIndex> protein_;  // every protein atom, for neighbourhood()
    std::vector<char> eligible_;  // every nucleic-acid atom, for the index
    std::vector<char> visit_;     // per protein atom, for neighbourhood()
    std::vector<Residue> residues_;
    std::vector<int> atoms_;
    std::vector<TurnedAtom> turned_;
    std::vector<Vec3> turnedProtein_;  // every protein atom, the examined residues turned
    // Per protein atom: the examined residue whose amide or ring N or O it
    // is, or -1.
    std::vector<int> residueOf_;
    // A donor-acceptor atom pair of a record, and the residue it counts for.
    struct Pair {
        int residue;
        Table donorTable;
        int donor;
        Table acceptorTable;
        int acceptor;
        float strength;  // of its record; the strongest is kept
        bool operator<(const Pair& o) const;
        bool operator==(const Pair& o) const;
    };
    std::vector<Pair> pairs_;
};

}  // namespace varnelix
