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
};

}  // namespace varnelix
