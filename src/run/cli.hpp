#pragma once
// The command line: flags, the input name and the names of the two outputs.
#include <string>
#include <vector>

#include "structure/settings.hpp"
#include "text/writer.hpp"

namespace varnelix {

// The files a run writes besides the report and the coordinate file.
struct ExtraOutputs {
    bool tsv = false;
    bool json = false;
    bool pymol = false;
    bool html = false;
    bool svg = false;
};

struct CommandLine {
    enum class Action { kRun, kUsage, kLongUsage, kVersion, kError };
    Action action = Action::kRun;
    int status = 0;           // exit status for the actions other than kRun
    std::string diagnostic;   // for kError, one line for standard error
    bool usageAfter = false;  // for kError: the usage text follows the diagnostic
    bool verbose = false;     // --verbose: with --version, the notices too
    Settings settings;
    std::string fileName;     // the single run's input; empty when no name was given
    bool hasFileName = false; // a name was given (it may be empty)
    ExtraOutputs outputs;
    bool batch = false;
    std::vector<std::string> files;  // a batch's inputs, in order
    std::string fromList;     // a file of input names, "-" for standard input
    int jobs = 0;             // structures at once; 0 for the number of cores
    std::string outDir;       // empty: outputs beside their input
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// The outputs stand beside the input, or in `outDir` when one is given: the
// stem is the name up to the first "." of its last path component.
struct OutputNames {
    std::string coordinates;  // <stem>_HB.pdb
    std::string report;       // <stem>_HB.out
    std::string tsv;          // <stem>_HB.tsv
    std::string json;         // <stem>_HB.json
    std::string pymol;        // <stem>_HB.pml
    std::string html;         // <stem>_HB.html
    std::string bonds;        // <stem>_HB_bonds.tsv, with --tsv
    std::string residues;     // <stem>_HB_residues.tsv, with --tsv
    std::string water;        // <stem>_HB_water.tsv, with --tsv and --water
    std::string persistence;  // <stem>_HB_persistence.tsv, with --tsv, of an ensemble
    std::string flips;        // <stem>_HB_flips.tsv, with --tsv (not under --compat 1.0 or 1.1)
    std::string svg;          // <stem>_HB.svg
    std::string pairs;        // <stem>_HB_pairs.tsv, with --tsv (not under --compat 1.0 or 1.1)
};
OutputNames outputNames(const std::string& input, const std::string& outDir = {});

void printUsage(Writer& out);
// The usage text followed by the long options.
void printLongUsage(Writer& out);
// "varnelix <version>"; with `verbose`, the notices of the software it carries.
void printVersion(Writer& out, bool verbose = false);

}  // namespace varnelix
