#include "input/read_structure.hpp"

#include <algorithm>

#include "input/model_input.hpp"
#include "text/error.hpp"

namespace varnelix {

StructureReader::StructureReader(const OpenedInput& in, Structure& s, const ReadOptions& options,
                                 std::function<OpenedInput()> reopen)
    : s_(s) {
    // No atom takes fewer bytes than a line of its own: room for every atom
    // either table could hold, so that they never move while they grow.
    // Address space only until they are filled.
    ReadOptions sized = options;
    sized.atMost = in.sizeHint / 60;
    // Read model by model, the tables hold one model at a time: room for the
    // whole file would spread their columns apart, each on pages of its own
    // (2 MiB ones), so that a longer trajectory would keep more of them.
    if (options.byModel) sized.reserved = std::min(sized.atMost, kModelAtomsReserved);
    switch (in.format) {
        case InputFormat::kPdb: input_ = pdbInput(*in.source, s, sized); break;
        case InputFormat::kMmcif: input_ = mmcifInput(*in.source, s, sized, std::move(reopen)); break;
        case InputFormat::kBinaryCif:
            throw Error(in.source->name() + ": BinaryCIF is not read; give varnelix the mmCIF (.cif) file of the entry",
                        ErrorKind::kInput);
    }
}

StructureReader::~StructureReader() = default;

bool StructureReader::next() {
    if (started_ && !held_) return false;
    if (started_) {
        // The step before is done with: its atoms make room for the next.
        for (AtomTable* t : {&s_.protein, &s_.nucleic, &s_.water}) t->clear();
        s_.hydrogens.clear();
        s_.chainCount = 0;  // the next model's own
    }
    started_ = true;
    held_ = input_->read();
    return true;
}

void readStructure(const OpenedInput& in, Structure& s, const ReadOptions& options,
                   const std::function<OpenedInput()>& reopen) {
    ReadOptions whole = options;
    whole.byModel = false;
    StructureReader(in, s, whole, reopen).next();
}

void readStructureFile(const std::string& path, Structure& s, const ReadOptions& options) {
    const OpenedInput in = openInputFile(path);
    if (!in.source) throw Error("cannot open '" + path + "'", ErrorKind::kFile);
    readStructure(in, s, options, [&path] { return openInputFile(path); });
}

}  // namespace varnelix
