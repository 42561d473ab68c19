#pragma once
// One structure from its input file to its output files: the step that a
// single run and every worker of a batch take.
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "input/byte_source.hpp"
#include "input/read_structure.hpp"
#include "run/cli.hpp"
#include "library/pipeline.hpp"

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
    OutputRequest outputs;
    bool stopsOnSignal = true;  // a stop signal ends the run between its stages
};

// The outputs of one structure: opened under temporary names when made, so
// that one that cannot be made stops the run before any work; written and
// put in place together by write(). Those not written are removed.
class StructureOutputs {
public:
    // Opens what the catalogue of outputs says the request and the settings
    // write; those of an ensemble are opened by write(), once it is known.
    StructureOutputs(const StructureJob& job, const Settings& settings);
    // Writes every output of the result but the coordinate file,
    // which the analysis wrote (the count lines to `console`), and puts
    // them all in place; raises Error.
    void write(Result& r, InputFormat format, bool compressed, const HeaderIdentity& who, Writer& console);
    // The coordinate file, which the analysis writes model by model.
    Writer& coordinates();

private:
    StructureJob job_;
    StagedFiles files_;
    std::array<std::optional<Writer>, kOutputCount> writers_;  // by the catalogue's rows
};

// What the reader is asked for by the settings of a run.
ReadOptions readOptionsOf(const Settings& settings);

// An input as the run speaks of it.
struct InputContext {
    std::string name;            // as messages name it
    bool stopsOnSignal = false;  // a stop signal ends the run between its stages
    NoteSink note;               // notes and warnings on what was read; none when empty
    std::function<OpenedInput()> reopen;  // opens it again (mmCIF declaring modified residues late)
};

// The one run loop, the library's face: reads `input` into the pipeline's
// result and analyses it, the records, the serials of the coordinate file
// (written to `coordinates` as the models are read) and the derived views.
// A structure of several models is read, analysed and written model by
// model (library/model_loop.hpp). Returns the result; raises Error.
Result& analyseStructure(Pipeline& p, const OpenedInput& input, const InputContext& context, Writer& coordinates);

// Reads `input` into the pipeline, analyses it and writes its outputs; the
// count lines go to `console`. Raises Error when the input cannot be read,
// an output cannot be written or a stop signal came (run/signals.hpp). The
// outputs are written under temporary names and put in place together at
// the end: a run that fails leaves those of an earlier run as they were.
void runStructure(Pipeline& p, const OpenedInput& input, const StructureJob& job, const HeaderIdentity& who,
                  Writer& console, const NoteSink& note);

}  // namespace varnelix
