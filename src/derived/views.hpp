#pragma once
// What the records say, read the way a biologist asks: one row per bond,
// one row per residue that takes part, and the waters that bridge the
// protein and the nucleic acid. Computed once from the tables and the
// records, after the analysis (the residues when an output shows them);
// every writer reads them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "derived/classes.hpp"
#include "geometry/scan.hpp"
#include "structure/results.hpp"

namespace varnelix {

// One bond: one donor atom, one hydrogen, one acceptor atom (of one model,
// the donor's), with the records the sections hold of it.
// As many as the records of a trajectory: the small fields side by side.
struct Bond {
    Table donorTable = Table::kProtein;
    Table acceptorTable = Table::kNucleic;
    // Its records, as a section of the run and a place in it; -1 for none.
    std::int8_t planarSection = -1;  // at the group's planar position, when it bonds there
    std::int8_t bestSection = -1;    // at the best position of the scan or turn
    std::uint8_t sections = 0;       // bit n: section n of the run holds a record of it
    BondClasses classes;
    Name4 hydrogen;
    int donor = 0;
    int acceptor = 0;
    int planarIndex = -1, bestIndex = -1;
};
static_assert(sizeof(Bond) <= 32);

// A bond at its hydrogen's one place (the hydrogen network): the geometry
// there and whether it holds (accepted under the cut-offs, no clash).
// `placed` false where the network placed no such hydrogen.
struct NetworkPlace {
    float hydrogenAcceptor = 0;
    float angle = 0;
    float energy = 0;  // kcal/mol
    Vec3 hydrogen;
    bool holds = false;
    bool placed = false;
};

// A water oxygen within the donor-acceptor cut-off of a protein atom and a
// nucleic-acid atom that can each take part in a hydrogen bond and, but
// under --compat 1.0 and 1.1, lying between them (derived/water.hpp).
struct WaterBridge {
    int water = 0;    // in the water table
    int protein = 0;  // in the protein table
    int nucleic = 0;  // in the nucleic-acid table
    float proteinWater = 0, waterNucleic = 0;
    float angle = 0;  // protein atom - water - nucleic-acid atom, degrees
    bool directBond = false;  // the two atoms also bond directly (a Bond between them, either way)
};

// A residue that takes part: of the protein or the nucleic acid, named by
// its first atom.
struct ResidueSummary {
    Table table = Table::kProtein;
    int atom = 0;
    int bonds = 0;  // distinct donor-acceptor atom pairs
    int networkBonds = 0;  // of them, those with a network bond (under the network rule)
    // Of a protein residue: its partners' nucleotide classes.
    int phosphate = 0, sugar = 0, major = 0, minor = 0, pairingEdge = 0;
    // Of a nucleotide: its partners' amino-acid parts.
    int mainChain = 0, sideChain = 0;
    int waterBridges = 0;
    std::vector<std::pair<Table, int>> partners;  // residues, by their first atom, in order of first bond
    // Of an ensemble: per partner, how many models have a bond between the
    // two residues (named by chain, number, insertion code and name).
    std::vector<int> partnerModels;
    // Of a histidine: its state (into kHistidineStateNames), -1 for none
    // chosen (another residue; versions 1.0 and 1.1).
    int histidineState = -1;
};

// A contact across the models of an ensemble: the same donor atom and
// acceptor atom (by chain, residue number, insertion code and atom names) in
// each model that has it, through whichever hydrogen (versions 1.0 and 1.1:
// through the same hydrogen).
struct PersistentBond {
    std::size_t first = 0;        // its first bond, in DerivedViews::bonds
    std::vector<Name4> hydrogens;  // that carried it, in order of first bond
    int models = 0;               // how many models have it
    double meanDist = 0, minDist = 0, maxDist = 0;     // hydrogen-acceptor: the best position, else the planar
    double meanAngle = 0, minAngle = 0, maxAngle = 0;
};

struct DerivedViews {
    std::vector<Bond> bonds;                // in order of first record, report order
    // One per bond under the network rule, empty before it.
    std::vector<NetworkPlace> network;
    std::vector<WaterBridge> waterBridges;  // by water, then protein atom, then nucleic-acid atom
    std::vector<ResidueSummary> residues;   // protein residues in table order, then nucleotides
    // Of an ensemble only: by the share of models, most first, then by first bond.
    std::vector<PersistentBond> persistence;
    // The residues examined for a flip, of every model (set by the run from
    // the analysis; empty under --compat 1.0 and 1.1).
    std::vector<FlipRow> flips;
    int models = 1;
    int persistentBonds = 0;  // present in at least half of the models
    // The bridges say whether their atoms also bond directly: not under
    // --compat 1.0 and 1.1, whose tables and map have no such mark.
    bool bridgeDirectBonds = false;
    // A modified base's atoms take the classes of where they stand (the
    // rule modifiedBasesOwnPlaces), in every table and the map.
    bool modifiedOwnPlaces = false;
};

// What makes one contact across models.
enum class PersistenceKey { kAtomPair, kHydrogen };

// The bonds and residue summaries of the records, the given water bridges
// counted in; with `bridgeDirectBonds` each bridge marked when its two atoms
// also bond directly; with `modifiedOwnPlaces` a modified base's atoms
// classed where they stand. Without `residues`, the summaries are left empty.
// With `network` (the run's cut-offs), each bond at its hydrogen's one place.
void deriveViews(const Structure& s, const ResultLists& lists, std::vector<WaterBridge> bridges, DerivedViews& out,
                 PersistenceKey key = PersistenceKey::kAtomPair, bool bridgeDirectBonds = true, bool residues = true,
                 const Cutoffs* network = nullptr, bool modifiedOwnPlaces = true);
// Each bond of `out` at its hydrogen's place in lists.placed.
void placeBonds(const Structure& s, const ResultLists& lists, Cutoffs cut, DerivedViews& out);
// The residue summaries of the bonds and water bridges of `out`.
void deriveResidues(const Structure& s, const ResultLists& lists, DerivedViews& out);

// "ARG 10A L": residue name, number and insertion code, full chain name.
std::string residueLabel(const Structure& s, Table t, int atom);
// "A 12B": a nucleotide's chain (left out when blank), number and
// insertion code, as the map's data attributes and the pairs table name it.
std::string nucleotideAddress(const Structure& s, int atom);
std::string nucleotideAddress(std::string_view chain, int number, char insertion);

}  // namespace varnelix
