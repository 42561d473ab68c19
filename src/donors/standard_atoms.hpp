#pragma once
// The heavy atoms of the standard residues, by the names the tables hold
// them under: what a modified residue read as its parent has beyond its
// parent is told by them.
#include "structure/atoms.hpp"

namespace varnelix {

// Whether `atom` is a heavy atom of the standard residue `residue` (an amino
// acid as columns 18-20 hold it, a nucleotide as columns 19-21 do).
bool isStandardAtom(Name3 residue, Name3 atom);

}  // namespace varnelix
