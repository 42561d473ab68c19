#pragma once
// Reads a structure into the atom tables, from either format; every rule of
// what is kept is the builder's (structure/builder.hpp).
#include "input/byte_source.hpp"
#include "structure/atoms.hpp"

namespace varnelix {

// Raises Error naming the file (and the line where there is one) for input
// that cannot be read: a number that is not one, a corrupt stream, an mmCIF
// syntax error or one without atoms, BinaryCIF.
void readStructure(const OpenedInput& in, Structure& s);

// Opens and reads a file; raises Error when it cannot be opened.
void readStructureFile(const std::string& path, Structure& s);

void readPdb(ByteSource& in, Structure& s);
void readMmcif(ByteSource& in, Structure& s);

}  // namespace varnelix
