#pragma once
// Reads a structure into the atom tables, from either format; every rule of
// what is kept is the builder's (structure/builder.hpp).
#include <functional>

#include "input/byte_source.hpp"
#include "structure/atoms.hpp"

namespace varnelix {

struct ReadOptions {
    bool modified = false;    // declared modified residues read as their parents
    std::size_t atMost = 0;   // atoms either table may need, when known: room is made up front
    // Of those, the atoms each table holds before it first moves; past them
    // it grows within the same room. Fewer when read model by model.
    std::size_t reserved = static_cast<std::size_t>(-1);
    // What version 1.0 read: no residue with an insertion code, no
    // left-justified nucleotide name.
    bool version10 = false;
    bool water = false;       // water oxygens read too (--water)
    bool inputHydrogens = false;  // hydrogens of protein and nucleic acid kept (--hydrogens input)
    // Called once the atoms of a model are all read and the next model
    // begins, the tables holding that model alone; it may empty them. Not
    // for the last model, nor with --modified in mmCIF, where the file may
    // be read a second time.
    std::function<void()> modelRead;
};

// Raises Error naming the file (and the line where there is one) for input
// that cannot be read: a number that is not one, a corrupt stream, an mmCIF
// syntax error or one without atoms, BinaryCIF.
void readStructure(const OpenedInput& in, Structure& s, const ReadOptions& options = {},
                   const std::function<OpenedInput()>& reopen = {});

// Opens and reads a file; raises Error when it cannot be opened.
void readStructureFile(const std::string& path, Structure& s, const ReadOptions& options = {});

void readPdb(ByteSource& in, Structure& s, const ReadOptions& options = {});
// Modified residues declared after the atoms are found by reading the input
// a second time, through `reopen`.
void readMmcif(ByteSource& in, Structure& s, const ReadOptions& options = {},
               const std::function<OpenedInput()>& reopen = {});

}  // namespace varnelix
