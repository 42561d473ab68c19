#pragma once
// What a run found for one structure: the atoms its records point at, the
// records, the serials of its coordinate file and what is derived from them.
// Every writer of a finished run reads it whole and changes nothing.
#include "analysis/base_pairs.hpp"
#include "derived/interface_map.hpp"
#include "derived/views.hpp"
#include "geometry/kernel.hpp"
#include "output/output.hpp"
#include "structure/results.hpp"
#include "structure/settings.hpp"

namespace varnelix {

struct Result {
    Structure structure;
    ResultLists lists;
    CoordinateSerials serials;
    DerivedViews views;
    std::vector<BasePair> pairs;  // of the nucleic acid itself, empty until found
    InterfaceMap map;  // empty until laid out, for the outputs that draw it
    Warnings warnings;
    Settings settings;  // those of the run that found it

    // What only some outputs show, made at most once, when the first of
    // them asks: of a trajectory they are as many as the records.
    void deriveResidues() {
        if (residuesDerived_) return;
        varnelix::deriveResidues(structure, lists, views);
        residuesDerived_ = true;
    }
    // The base pairs, which the tables and the map show where the rules
    // find them from bonds (else the map pairs bases by their N1 and N3).
    void findPairs() {
        if (pairsFound_) return;
        pairs = findBasePairs(structure, settings);
        pairsFound_ = true;
    }
    void layoutMap() {
        if (mapLaidOut_) return;
        const bool fromBonds = settings.rules().basePairsFromBonds;
        if (fromBonds) findPairs();
        layoutInterfaceMap(structure, views, fromBonds ? &pairs : nullptr, map);
        mapLaidOut_ = true;
    }
    // The views were derived anew: the pairs, the summaries and the map are
    // to be made.
    void viewsDerived() {
        residuesDerived_ = mapLaidOut_ = pairsFound_ = false;
        pairs.clear();
        map = InterfaceMap{};
    }

private:
    bool residuesDerived_ = false;
    bool pairsFound_ = false;
    bool mapLaidOut_ = false;
};

}  // namespace varnelix
