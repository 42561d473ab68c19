#pragma once
// The protonated structure: every atom record of the input as read, and
// after each residue's atoms the polar hydrogens placed for its donors
// (AtomRecords::added), as PDBx/mmCIF and, where the structure fits the
// format's columns, as PDB. Atoms are numbered anew from 1.
#include <string>

#include "output/result.hpp"
#include "text/writer.hpp"

namespace varnelix {

// Why the structure does not fit the PDB format (a value too wide for its
// columns, a character outside them, too many atoms); empty when it does.
std::string protonatedPdbMisfit(const Result& r);

// `dataName` names the mmCIF data block (made safe here).
void writeProtonatedCif(Writer& out, const Result& r, const std::string& dataName);
void writeProtonatedPdb(Writer& out, const Result& r);

}  // namespace varnelix
