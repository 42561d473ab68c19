#pragma once
// The whole run: command line, input, analysis, report and coordinate file.
#include "library/pipeline.hpp"

namespace varnelix {

// Returns the exit status. Diagnostics go to standard error.
int run(int argc, const char* const* argv, const Engine& engine = {});

}  // namespace varnelix
