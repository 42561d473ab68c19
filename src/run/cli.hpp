#pragma once
// The command line: flags, the input name and the names of the two outputs.
#include <string>

#include "structure/settings.hpp"
#include "text/format.hpp"

namespace varnelix {

struct CommandLine {
    enum class Action { kRun, kUsage, kVersion, kError };
    Action action = Action::kRun;
    int status = 0;           // exit status for kUsage, kVersion and kError
    std::string diagnostic;   // for kError, one line for standard error
    Settings settings;
    std::string fileName;     // empty when no name was given
};

inline constexpr int kMaxArguments = 10;

CommandLine parseCommandLine(int argc, const char* const* argv);

// The outputs stand beside the input: the stem is the name up to the first
// "." of its last path component.
struct OutputNames {
    std::string coordinates;  // <stem>_HB.pdb
    std::string report;       // <stem>_HB.out
};
OutputNames outputNames(const std::string& input);

void printUsage(Writer& out);
void printVersion(Writer& out);  // "varnelix <version>"

}  // namespace varnelix
