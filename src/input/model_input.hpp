#pragma once
// What the PDB and mmCIF readers offer the structure reader: the atoms of a
// file read in steps into the structure their builder fills.
#include <functional>
#include <memory>

#include "input/read_structure.hpp"

namespace varnelix {

class ModelInput {
public:
    virtual ~ModelInput() = default;
    // Reads on. True when, reading model by model, it stopped before the
    // first atom of another model, the tables holding the model before
    // alone; false at the end of the input, the structure then finished.
    virtual bool read() = 0;
};

std::unique_ptr<ModelInput> pdbInput(ByteSource& in, Structure& s, const ReadOptions& options);
// Modified residues declared after the atoms are found by reading the input
// a second time, through `reopen` (never model by model).
std::unique_ptr<ModelInput> mmcifInput(ByteSource& in, Structure& s, const ReadOptions& options,
                                       std::function<OpenedInput()> reopen);

}  // namespace varnelix
