#pragma once
// The partner search of one protein atom: the acceptors near it become the
// candidates of its donor groups, and the nucleic-acid donors near it get
// their hydrogens modelled against it as acceptor.
#include "geometry/scan.hpp"
#include "nucleic/search.hpp"
#include "structure/results.hpp"
#include "structure/settings.hpp"

namespace varnelix {

// The candidate acceptors of one donor, each with the table it comes from.
struct Candidates {
    int count = 0;
    float dadist[kMaxCandidates];
    int iacc[kMaxCandidates];
    Table table[kMaxCandidates];

    // Keeps the ten nearest; among equal distances the earlier one stays.
    void add(float dist, int atom, Table t);
    // Brings the nearest to the front by exchanges, the rest keep their places.
    void nearestToFront();
};

// Everything the sweep reads and writes, allocated once for the run.
struct Analysis {
    Analysis(const Structure& s, const Settings& set, ResultLists& lists, Warnings& warnings)
        : structure(s), settings(set), lists(lists), warnings(warnings) {}

    // Indexes the tables for the search; called once after reading.
    void prepare(SearchMode mode);
    bool proteinPass() const { return settings.ipp && structure.nchain > 1; }
    Cutoffs cutoffs() const { return {settings.hbcut, settings.hacut}; }

    const Structure& structure;
    const Settings& settings;
    ResultLists& lists;
    Warnings& warnings;
    NeighbourSearch nucleicSearch;
    NeighbourSearch proteinSearch;
    Candidates candidates;   // of the current protein atom
    ScanWork work;           // of the current protein hydrogen
    Candidates partner;      // the protein atom, as acceptor of a nucleic-acid hydrogen
    ScanWork nucleicWork;
};

// Fills analysis.candidates for protein atom i and models the nucleic-acid
// donors within reach; returns the number of candidates.
int distcal(Analysis& a, int i);

// A reference atom: its name and its residue number as an offset from the
// donor's.
struct RefAtom {
    Name3 name;
    int resOffset = 0;
};

// One hydrogen of a donor group: its name and its first scanned and planar
// torsions, counted from the group's base torsion.
struct HydrogenRow {
    Name4 name;
    float start;
    float planar;
};

// What places a group's hydrogens: the torsion third-bonded-donor-H, the
// donor-H bond, the bonded-donor-H angle and the number of 2-degree steps.
struct GroupGeometry {
    Name3 bonded, third;
    float bond, angle;
    int steps;
};

// Sets up the scan of donor i of table t from its reference atoms, found
// within `window` table positions; `extra` (when given) is found the same way
// into *extraAt. False when one is missing or the bonded atom sits on the
// donor, so that no hydrogen is placed from undefined positions.
bool setUpScan(const AtomTable& t, int i, int window, const GroupGeometry& g, bool planar,
               const RefAtom* extra, int* extraAt, ScanSpec& scan);

// Appends the records of one scanned hydrogen: the accepted planar pairs to
// `planar` (when the group has a planar position) and the accepted best
// positions to `best`, in candidate order.
void appendScanRecords(const ScanWork& w, const Candidates& c, Cutoffs cut, Name4 name, int donor,
                       float planarTorsion, ResultList* planar, ResultList& best);

}  // namespace varnelix
