#pragma once
#include "nucleic/distcal.hpp"

namespace varnelix {

// Visits every protein atom once, in table order: donor atoms get their
// hydrogens modelled and scored, acceptor atoms are offered to the
// nucleic-acid donors near them. Fills the result lists.
void sweep(Analysis& a);

}  // namespace varnelix
