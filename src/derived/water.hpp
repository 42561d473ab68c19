#pragma once
// Water-mediated bridges (--water): a water oxygen within the donor-acceptor
// cut-off of a protein atom and of a nucleic-acid atom, each of which can
// take part in a hydrogen bond, all three of one model. With `geometry` the
// water must also lie between the two, as the programs that report bridges
// require: each contact at least kBridgeMinContact (nearer is a clash) and
// the angle at the water within the bounds below (at a narrower one the
// water sits beside the pair, not between them). No hydrogen of the water
// is modelled.
#include <vector>

#include "derived/views.hpp"
#include "search/neighbour_search.hpp"

namespace varnelix {

inline constexpr float kBridgeMinContact = 2.5f;  // Å, each contact, inclusive
inline constexpr float kBridgeMinAngle = 75.0f;   // degrees, protein atom - water - nucleic-acid atom, inclusive
inline constexpr float kBridgeMaxAngle = 140.0f;

// By water in table order, then protein atom, then nucleic-acid atom.
std::vector<WaterBridge> findWaterBridges(const Structure& s, float cutoff, bool geometry,
                                          IndexFactory makeIndex = makeGridIndex);

}  // namespace varnelix
