#pragma once
// The stages of one run over storage allocated once: read, analyse, write.
// The command-line run, the fuzz target and the benchmark share them.
#include <cstdio>
#include <string>

#include "nucleic/distcal.hpp"
#include "output/output.hpp"
#include "protein/sweep.hpp"

namespace varnelix {

class Pipeline {
public:
    explicit Pipeline(const Settings& settings)
        : settings(settings), analysis(structure, this->settings, lists, warnings) {}

    ReadResult read(std::FILE* in, const std::string& name) { return readPdb(in, name, structure); }

    // Empties the lists and the warning count, then runs the protein sweep.
    void analyse(SearchMode mode) {
        lists.reset();
        warnings = Warnings{};
        if (structure.protein.count < 1) return;
        analysis.prepare(mode);
        sweep(analysis);
    }

    void writeCoordinateFile(Writer& out, SearchMode mode) {
        if (mode == SearchMode::kLiteral) writeCoordinatesLiteral(out, structure, lists);
        else coordinates.write(out, structure, lists);
    }

    Structure structure;
    ResultLists lists;
    Warnings warnings;
    Settings settings;  // read by the analysis; may change between runs
    Analysis analysis;
    CoordinateWriter coordinates;
};

}  // namespace varnelix
