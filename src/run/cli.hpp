#pragma once
// The command line: flags, the input name and the outputs asked for.
#include <string>
#include <vector>

#include "output/catalogue.hpp"
#include "structure/settings.hpp"
#include "text/writer.hpp"

namespace varnelix {

struct CommandLine {
    enum class Action { kRun, kUsage, kLongUsage, kVersion, kError };
    Action action = Action::kRun;
    int status = 0;           // exit status for the actions other than kRun
    std::string diagnostic;   // for kError, what is wrong, without the program's name
    bool usageAfter = false;  // for kError: the usage text follows the diagnostic
    bool verbose = false;     // --verbose: with --version, the notices too
    Settings settings;
    std::string fileName;     // the single run's input; empty when no name was given
    bool hasFileName = false; // a name was given (it may be empty)
    OutputRequest outputs;   // the outputs beyond the report and the coordinate file
    bool batch = false;
    std::vector<std::string> files;  // a batch's inputs, in order
    std::string fromList;     // a file of input names, "-" for standard input
    int jobs = 0;             // structures at once; 0 for the number of cores
    std::string outDir;       // empty: outputs beside their input
    // The arguments -PP took as its value and ignored (neither a yes nor a
    // no): a file name among them was most likely meant as the input.
    std::vector<std::string> ignoredAfterProteinProtein;
};

CommandLine parseCommandLine(int argc, const char* const* argv);

void printUsage(Writer& out);
// The usage text followed by the long options.
void printLongUsage(Writer& out);
// "varnelix <version>"; with `verbose`, the notices of the software it carries.
void printVersion(Writer& out, bool verbose = false);

}  // namespace varnelix
