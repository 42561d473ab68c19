#pragma once
// What a run found for one structure: the atoms its records point at, the
// records, the serials of its coordinate file and what is derived from them.
// Every writer of a finished run reads it whole and changes nothing.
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
    void layoutMap() {
        if (mapLaidOut_) return;
        layoutInterfaceMap(structure, views, map);
        mapLaidOut_ = true;
    }
    // The views were derived anew: the summaries and the map are to be made.
    void viewsDerived() {
        residuesDerived_ = mapLaidOut_ = false;
        map = InterfaceMap{};
    }

private:
    bool residuesDerived_ = false;
    bool mapLaidOut_ = false;
};

}  // namespace varnelix
