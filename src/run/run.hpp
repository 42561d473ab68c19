#pragma once
// The whole run: command line, input, analysis, report and coordinate file.
#include "nucleic/search.hpp"

namespace varnelix {

// Returns the exit status. Diagnostics go to standard error.
int run(int argc, const char* const* argv, SearchMode mode = SearchMode::kGrid);

}  // namespace varnelix
