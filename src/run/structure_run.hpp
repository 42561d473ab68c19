#pragma once
// One structure from its input file to its output files: the step that a
// single run and every worker of a batch take.
#include <functional>
#include <string>

#include "input/byte_source.hpp"
#include "run/cli.hpp"
#include "run/pipeline.hpp"

namespace varnelix {

// The lines a run writes on standard error besides a failure: notes and
// warnings, each naming the file.
using NoteSink = std::function<void(const std::string&)>;

struct HeaderIdentity {
    std::string login;  // empty when unknown
    std::string host;
    std::string date;   // "Www Mmm dd hh:mm:ss yyyy"
};
HeaderIdentity currentIdentity();

struct StructureJob {
    std::string input;       // the name as given
    OutputNames names;
    ExtraOutputs outputs;
    bool whole = false;      // outputs appear under their names only when complete
};

// Reads `input` into the pipeline, analyses it and writes its outputs; the
// count lines go to `console`. Raises Error when the input cannot be read or
// an output cannot be written.
void runStructure(Pipeline& p, const OpenedInput& input, const StructureJob& job, const HeaderIdentity& who,
                  Writer& console, const NoteSink& note);

}  // namespace varnelix
