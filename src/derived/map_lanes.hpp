#pragma once
// The boxes of the interface map: each residue that bonds a box in a lane
// beside the ladders it touches, the ladders side by side between their
// lanes, and the picture's size.
#include <array>
#include <vector>

#include "derived/interface_map.hpp"

namespace varnelix::map_layout {

struct Lane {
    std::vector<int> boxes;
    double width = 0;
    double inner = 0;  // the edge its boxes are aligned on, towards the columns
};

// The lanes of each ladder, left side and right side, innermost first.
using LadderLanes = std::array<std::vector<Lane>, 2>;

// Each box beside the place of ladders it touches most, on the side of the
// column it touches most (of a single column: backbone left, base right),
// as near the height of what it touches as its lane allows; the places side
// by side, each between its lanes, and the marks of their nucleotides; then
// the picture's size. Returns the lanes of each place (by its first ladder).
std::vector<LadderLanes> placeLanes(InterfaceMap& out);

}  // namespace varnelix::map_layout
