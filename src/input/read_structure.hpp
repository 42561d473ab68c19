#pragma once
// Reads a structure into the atom tables, from either format; every rule of
// what is kept is the builder's (input/builder.hpp).
#include <functional>
#include <memory>

#include "input/byte_source.hpp"
#include "structure/atoms.hpp"
#include "structure/compat.hpp"

namespace varnelix {

struct ReadOptions {
    bool modified = false;    // declared modified residues read as their parents
    std::size_t atMost = 0;   // atoms either table may need, when known: room is made up front
    // Of those, the atoms each table holds before it first moves; past them
    // it grows within the same room. Fewer when read model by model.
    std::size_t reserved = static_cast<std::size_t>(-1);
    // The rules of what is read: insertion codes, left-justified nucleotide
    // names, simulation names.
    Rules rules = rulesOf(Compat::kCurrent);
    bool water = false;       // water oxygens read too (--water)
    bool inputHydrogens = false;  // hydrogens of protein and nucleic acid kept (--hydrogens input)
    bool allRecords = false;      // every atom record kept as read (Structure::records), for the protonated structure
    // One model at a time (StructureReader::next); else the whole input at
    // once. Not with --modified in mmCIF, where the file may be read a
    // second time: then the whole input.
    bool byModel = false;
};

class ModelInput;

// Reads a structure in steps into a structure it reuses: each step empties
// the atom tables (and the input's hydrogens) and fills them with the next
// model, or with the whole input; chains, model numbers and the read summary
// go on from the step before. The caller pulls: nothing is called back.
// Raises Error naming the file (and the line where there is one) for input
// that cannot be read: a number that is not one, a corrupt stream, an mmCIF
// syntax error or one without atoms, BinaryCIF.
class StructureReader {
public:
    // `in` is read as the steps are: it outlives the reader.
    StructureReader(const OpenedInput& in, Structure& s, const ReadOptions& options = {},
                    std::function<OpenedInput()> reopen = {});
    StructureReader(OpenedInput&&, Structure&, const ReadOptions& = {}, std::function<OpenedInput()> = {}) = delete;
    ~StructureReader();
    // The next step; false when the input held nothing more. The first step
    // is always read, even of an input without atoms.
    bool next();
    // Whether another model follows the one of the last step.
    bool more() const { return held_; }

private:
    Structure& s_;
    std::unique_ptr<ModelInput> input_;
    bool started_ = false;
    bool held_ = false;
};

// The whole input at once.
void readStructure(const OpenedInput& in, Structure& s, const ReadOptions& options = {},
                   const std::function<OpenedInput()>& reopen = {});

// Opens and reads a file; raises Error when it cannot be opened.
void readStructureFile(const std::string& path, Structure& s, const ReadOptions& options = {});

}  // namespace varnelix
