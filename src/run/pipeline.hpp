#pragma once
// The stages of one run over storage allocated once: read, analyse, write.
// The command-line run, the fuzz target and the benchmark share them.
#include <cstdio>
#include <string>

#include "analysis/analysis.hpp"
#include "output/output.hpp"

namespace varnelix {

// The search index and the coordinate writer of a run. The program uses the
// grid and the donor-ordered writer; the tests and the benchmark put their
// literal references in their place.
struct Engine {
    IndexFactory makeIndex = makeGridIndex;
    void (*writeCoordinates)(Writer&, const Structure&, const ResultLists&) = writeCoordinateFile;
};

class Pipeline {
public:
    explicit Pipeline(const Settings& settings, const Engine& engine = {})
        : settings(settings), engine(engine), analysis(structure, this->settings, lists, warnings, engine.makeIndex) {}

    ReadResult read(std::FILE* in, const std::string& name) { return readPdb(in, name, structure); }

    // Empties the lists and the warning count, then runs the protein sweep.
    void analyse() {
        lists.reset();
        warnings = Warnings{};
        if (structure.protein.count < 1) return;
        analysis.prepare();
        sweep(analysis);
    }

    void writeCoordinateFile(Writer& out) { engine.writeCoordinates(out, structure, lists); }

    Structure structure;
    ResultLists lists;
    Warnings warnings;
    Settings settings;  // read by the analysis; may change between runs
    Engine engine;
    Analysis analysis;
};

}  // namespace varnelix
