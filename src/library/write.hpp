#pragma once
// The library's face, its second half: the files of an analysed structure,
// as the catalogue of outputs (output/catalogue.hpp) says the request and
// the settings write them, staged and put in place together.
#include <array>
#include <optional>
#include <string>

#include "library/analyse.hpp"
#include "library/identity.hpp"
#include "output/catalogue.hpp"
#include "text/writer.hpp"

namespace varnelix {

struct StructureJob {
    std::string input;       // the name as given
    OutputNames names;
    OutputRequest outputs;
    bool stopsOnSignal = true;  // a stop signal ends the run between its stages
};

// The request of a job's outputs: the views they read.
inline Request requestFor(const Settings& settings, const OutputRequest& outputs) {
    return {settings, viewsOf(outputs, settings)};
}

// The outputs of one structure: opened under temporary names when made, so
// that one that cannot be made stops the run before any work; written and
// put in place together by write(). Those not written are removed.
class StructureOutputs {
public:
    // Opens what the catalogue of outputs says the request and the settings
    // write; those of an ensemble are opened by write(), once it is known.
    StructureOutputs(const StructureJob& job, const Settings& settings);
    // The coordinate file, which the analysis writes model by model.
    Writer& coordinates();
    // Writes every output of the result but the coordinate file (the count
    // lines to `console`) and puts them all in place; raises Error. The
    // result carries the views the job's outputs read (requestFor).
    void write(const Result& r, const HeaderIdentity& who, Writer& console);

private:
    StructureJob job_;
    StagedFiles files_;
    std::array<std::optional<Writer>, kOutputCount> writers_;  // by the catalogue's rows
};

// Makes the output folder and its parents when missing; raises Error, which
// names the folder as `names` does.
void makeOutputFolder(const std::string& dir, const SettingNames& names = kCommandLineNames);

// One structure from its input file to its output files, the step that a
// single run and every worker of a batch take: the outputs are opened, the
// structure analysed in `analyser` and the outputs written; the count lines
// go to `console`. Raises Error when the input cannot be read, an output
// cannot be written or a stop signal came (library/signals.hpp). A run that
// fails leaves the outputs of an earlier run as they were.
const Result& runStructure(Analyser& analyser, const OpenedInput& input, const StructureJob& job,
                           const Settings& settings, const HeaderIdentity& who, Writer& console,
                           const NoteSink& note);

}  // namespace varnelix
