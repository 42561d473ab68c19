#pragma once
// The lines of the interface map, routed from each residue's box to its
// nucleotide's mark through no box but their own ends.
#include <vector>

#include "derived/map_lanes.hpp"

namespace varnelix::map_layout {

// Every drawn line routed; a bridge's water half-way along its leg clear of
// the boxes, and beside a direct bond bent off square to that leg, upwards
// (a level leg's water above it). The picture grows to hold every route.
void drawLines(InterfaceMap& out, const std::vector<LadderLanes>& lanes);

}  // namespace varnelix::map_layout
