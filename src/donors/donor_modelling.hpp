#pragma once
// What every donor group shares: the rows that describe a group, the state
// of the modelling, the set-up of a group's torsion scan from its reference
// atoms and the appending of its records. The protein and nucleic-acid
// groups each keep their own table beside this.
#include "geometry/scan.hpp"
#include "structure/results.hpp"

namespace varnelix {

// The candidate acceptors of one donor, each with the table it comes from.
struct Candidates {
    int count = 0;
    float distance[kMaxCandidates];  // donor-acceptor
    int atom[kMaxCandidates];
    Table table[kMaxCandidates];

    // Keeps the ten nearest; among equal distances the earlier one stays.
    void add(float dist, int acceptor, Table t);
    // Brings the nearest to the front by exchanges, the rest keep their places.
    void nearestToFront();
};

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

// The modelling state of a run: what it reads, where its records go, and the
// working arrays of the scans, allocated once.
struct DonorModelling {
    DonorModelling(const Structure& s, ResultLists& lists, Warnings& warnings)
        : structure(s), lists(lists), warnings(warnings) {}

    const Structure& structure;
    ResultLists& lists;
    Warnings& warnings;
    Cutoffs cutoffs{};
    ScanWork proteinWork;   // a protein hydrogen against its candidates
    ScanWork nucleicWork;   // a nucleic-acid hydrogen against one protein atom
    Candidates partner;     // that protein atom, as the only candidate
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
