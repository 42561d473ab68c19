#pragma once
// Water-mediated bridges (--water): a water oxygen within the donor-acceptor
// cut-off of a protein atom and of a nucleic-acid atom, each of which can
// take part in a hydrogen bond, all three of one model. No hydrogen of the
// water is modelled.
#include <vector>

#include "derived/views.hpp"
#include "search/neighbour_search.hpp"

namespace varnelix {

// By water in table order, then protein atom, then nucleic-acid atom.
std::vector<WaterBridge> findWaterBridges(const Structure& s, float cutoff, IndexFactory makeIndex = makeGridIndex);

}  // namespace varnelix
